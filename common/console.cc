#include "common/console.h"

#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace bbs {
namespace {

bool interactive = false;

constexpr timespec kPauseBeforeKey = {0, 250'000'000};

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

bool AtInteractiveConsole() { return interactive; }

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
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (have_settings) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  ShowOnScreen("\r\n");
}

}  // namespace bbs
