#include "common/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "common/keyboard_watch.h"

namespace bbs {
namespace {

bool interactive = false;

constexpr timespec kPauseBeforeKey = {0, 250'000'000};

// Waits for one key and takes it. A SIGTERM or SIGHUP ends the wait as a
// key does: the kill signals are held back except inside the wait itself,
// so one that comes just before it is seen too.
void ReadOneKey() {
  sigset_t kill_signals, before;
  sigemptyset(&kill_signals);
  sigaddset(&kill_signals, SIGTERM);
  sigaddset(&kill_signals, SIGHUP);
  sigprocmask(SIG_BLOCK, &kill_signals, &before);
  while (!KillSignalPending()) {
    pollfd key_pressed = {STDIN_FILENO, POLLIN, 0};
    int ready = ::ppoll(&key_pressed, 1, nullptr, &before);
    if (ready < 0 && errno == EINTR) continue;
    char key;
    if (ready > 0 && ::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
      continue;
    }
    break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void SecureStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself: the ones below are open.
    int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

void DecideInteractiveConsole() {
  interactive = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

void ShowOnScreen(std::string_view text) {
  while (!text.empty()) {
    ssize_t k = ::write(STDOUT_FILENO, text.data(), text.size());
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    text.remove_prefix(size_t(k));
  }
}

void ShowClosingPrompt() {
  if (!interactive) return;
  ShowOnScreen("\r\nHit any key to return to system");
  nanosleep(&kPauseBeforeKey, nullptr);
  termios saved;
  bool have_settings = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_settings) {
    termios raw = saved;
    // Signal keys off too: Ctrl+C or Ctrl+Z is a key like any other here.
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);  // also drops typed-ahead keys
  } else {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
  }
  ReadOneKey();
  if (have_settings) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  ShowOnScreen("\r\n");
}

}  // namespace bbs
