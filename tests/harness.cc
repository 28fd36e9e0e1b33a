#include "tests/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "bbsrec/record_csv.h"
#include "tools/source_text.h"

extern char** environ;

namespace bbs::e2e {
namespace {

std::string BuildDir() {
  const char* dir = std::getenv("BBS_BUILD_DIR");
  return dir != nullptr && *dir ? dir : BBS_DEFAULT_BUILD_DIR;
}

// Reads both pipes to their ends without letting either fill up.
void Drain(int out_fd, int err_fd, RunResult* result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result->out, &result->err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t k = ::read(fds[i].fd, chunk, sizeof chunk);
      if (k > 0) {
        sinks[i]->append(chunk, size_t(k));
      } else if (k == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry = *e;
    if (entry.starts_with("DOS_DRIVE_") || entry.starts_with("TZ=") ||
        entry.starts_with("BBS_FAKE_TIME=") ||
        entry.starts_with("LD_PRELOAD=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  env.push_back("TZ=UTC");
  if (!options.clock.empty()) {
    env.push_back("BBS_FAKE_TIME=" + options.clock);
    env.push_back("LD_PRELOAD=" + BuildDir() + "/tests/libbbs_fake_clock.so");
    // The sanitizer runtime need not come first when the clock is preloaded.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  for (const std::string& extra : options.env) env.push_back(extra);
  return env;
}

}  // namespace

RunResult RunProgram(std::string_view program, const std::string& dir,
                     const RunOptions& options) {
  std::string path = BuildDir() + "/bin/" + std::string(program);
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(options.stdin_fd >= 0 ? options.stdin_fd : null, STDIN_FILENO);
    ::dup2(options.stdout_fd >= 0 ? options.stdout_fd : out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (::isatty(fd)) {
        ::setsid();
        ::ioctl(fd, TIOCSCTTY, 0);
        break;
      }
    }
    // The program starts with the three standard descriptors alone, also
    // when the test runner left others open.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    if (::chdir(dir.c_str()) != 0) ::_exit(125);
    if (options.in_child && !options.in_child()) ::_exit(124);
    std::vector<char*> argv = {path.data()};
    for (const std::string& arg : options.args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (options.while_running) options.while_running(pid);
  RunResult result;
  Drain(out[0], err[0], &result);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string NewUserRecords(std::string_view sheet) {
  return BuildFromCsv(sheet, RecordKind::kNewUser);
}

std::string UserIdRecords(std::string_view sheet) {
  return BuildFromCsv(sheet, RecordKind::kUserId);
}

std::string Bytes(std::string_view source) { return DecodeBytes(source); }

bool BecomeNobody() {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() != 0) return false;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
         ::setuid(kNobody) == 0;
}

bool CanMount() {
  if (::geteuid() != 0) return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    bool ok = ::unshare(CLONE_NEWNS) == 0 &&
              ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  size_t paren = line.rfind(')');
  return paren + 2 < line.size() ? line[paren + 2] : 0;
}

bool AwaitState(pid_t pid, char state, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.001) {
    if (ProcessState(pid) == state) return true;
    ::usleep(1000);
  }
  return false;
}

namespace {

// A signal mask of process `pid` ("SigBlk", "SigCgt") from its /proc
// status; 0 once it has gone.
unsigned long long SignalMask(pid_t pid, std::string_view name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name) && line[name.size()] == ':') {
      return std::stoull(line.substr(name.size() + 1), nullptr, 16);
    }
  }
  return 0;
}

bool AwaitMask(pid_t pid, std::string_view name, int signal, bool set,
               double seconds) {
  const unsigned long long bit = 1ull << (signal - 1);
  for (double waited = 0; waited < seconds; waited += 0.001) {
    if (((SignalMask(pid, name) & bit) != 0) == set) return true;
    ::usleep(1000);
  }
  return false;
}

}  // namespace

bool AwaitUnblocked(pid_t pid, int signal, double seconds) {
  return AwaitMask(pid, "SigBlk", signal, false, seconds);
}

bool AwaitCaught(pid_t pid, int signal, double seconds) {
  return AwaitMask(pid, "SigCgt", signal, true, seconds);
}

}  // namespace bbs::e2e
