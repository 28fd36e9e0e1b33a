#include "tests/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "bbsrec/record_csv.h"
#include "testing/source_text.h"

extern char** environ;

namespace bbs::e2e {
namespace {

// The tests run the programs and preload the libraries of the build they
// belong to.
constexpr std::string_view kBuildDir = BBS_BUILD_DIR;

std::string BuildPath(std::string_view relative) {
  return std::string(kBuildDir) + "/" + std::string(relative);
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

// The directory of the FIFOs at which each run under way is held.
std::map<pid_t, std::string> hold_dirs;

std::string HoldPath(const std::string& dir, int write) {
  return dir + "/hold." + std::to_string(write);
}

// A directory with a FIFO for each write of `options` to hold a run at;
// "" for none.
std::string MakeHoldDir(const RunOptions& options) {
  if (options.hold_before_writes.empty()) return "";
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/bbs-hold.XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory for holds");
  }
  for (int n : options.hold_before_writes) {
    if (::mkfifo(HoldPath(dir, n).c_str(), 0600) != 0) {
      throw std::runtime_error("cannot make a FIFO for a hold");
    }
  }
  return dir;
}

// Lets the run go on from every hold, now and later: each FIFO gets a
// writer and a byte (waking a run waiting to open it), then goes, so that a
// run that comes to it later finds no FIFO and does not wait.
void ReleaseHolds(const std::string& dir, const RunOptions& options) {
  std::vector<int> fds;
  for (int n : options.hold_before_writes) {
    int fd = ::open(HoldPath(dir, n).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) fds.push_back(fd);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  for (int fd : fds) {
    (void)!::write(fd, "g", 1);
    ::close(fd);
  }
}

std::vector<std::string> ChildEnvironment(const RunOptions& options,
                                          const std::string& hold_dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry = *e;
    if (entry.starts_with("DOS_DRIVE_") || entry.starts_with("TZ=") ||
        entry.starts_with("BBS_FAKE_TIME=") ||
        entry.starts_with("BBS_HOLD_BEFORE_WRITES=") ||
        entry.starts_with("BBS_HOLD_DIR=") || entry.starts_with("BBS_FAULT_") ||
        entry.starts_with("LD_PRELOAD=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  env.push_back("TZ=UTC");
  std::vector<std::string> preloads;
  if (!options.clock.empty()) {
    env.push_back("BBS_FAKE_TIME=" + options.clock);
    preloads.push_back("libbbs_fake_clock.so");
  }
  if (!options.hold_before_writes.empty()) {
    std::string holds;
    for (int n : options.hold_before_writes) {
      holds += (holds.empty() ? "" : ",") + std::to_string(n);
    }
    env.push_back("BBS_HOLD_BEFORE_WRITES=" + holds);
    env.push_back("BBS_HOLD_DIR=" + hold_dir);
    preloads.push_back("libbbs_hold_at_write.so");
  }
  if (options.fault) {
    env.push_back("BBS_FAULT_KIND=" + options.fault->kind);
    env.push_back("BBS_FAULT_AT=" + std::to_string(options.fault->at));
    preloads.push_back("libbbs_fault_inject.so");
  }
  if (!preloads.empty()) {
    std::string preload;
    for (const std::string& library : preloads) {
      preload += (preload.empty() ? "" : ":") + BuildPath("testing/" + library);
    }
    env.push_back("LD_PRELOAD=" + preload);
    // The sanitizer runtime need not come first when a library is preloaded.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  for (const std::string& extra : options.env) env.push_back(extra);
  return env;
}

}  // namespace

RunResult RunProgram(std::string_view program, const std::string& dir,
                     const RunOptions& options) {
  std::string path = BuildPath("bin/" + std::string(program));
  const std::string hold_dir = MakeHoldDir(options);
  std::vector<std::string> env = ChildEnvironment(options, hold_dir);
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
  if (!hold_dir.empty()) hold_dirs[pid] = hold_dir;
  if (options.while_running) {
    const testing::TestResult* test =
        testing::UnitTest::GetInstance()->current_test_info()->result();
    int parts = test->total_part_count();
    options.while_running(pid);
    if (test->total_part_count() > parts && test->Failed()) {
      ::kill(pid, SIGKILL);
    }
  }
  if (!hold_dir.empty()) {
    hold_dirs.erase(pid);
    ReleaseHolds(hold_dir, options);
  }
  RunResult result;
  Drain(out[0], err[0], &result);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_kib = usage.ru_maxrss;
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Hold::Hold(pid_t pid, int write, double seconds) {
  auto dir = hold_dirs.find(pid);
  if (dir == hold_dirs.end()) return;
  // Opening the FIFO for writing without waiting succeeds once the run has
  // it open for reading, that is, once it waits there.
  const std::string path = HoldPath(dir->second, write);
  AwaitTrue(
      [&] {
        fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd_ >= 0 || Ended(pid);
      },
      seconds);
}

void Hold::Release() {
  if (fd_ < 0) return;
  // The byte, or the end of the FIFO, lets the run go on.
  (void)!::write(fd_, "g", 1);
  ::close(fd_);
  fd_ = -1;
}

std::string NewUserRecords(std::string_view sheet) {
  return BuildFromCsv(sheet, RecordKind::kNewUser);
}

std::string UserIdRecords(std::string_view sheet) {
  return BuildFromCsv(sheet, RecordKind::kUserId);
}

std::string Bytes(std::string_view source) { return DecodeBytes(source); }

std::string SourcePath(std::string_view relative) {
  return std::string(BBS_SOURCE_DIR) + "/" + std::string(relative);
}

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

bool Ended(pid_t pid) {
  char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

bool AwaitTrue(const std::function<bool()>& condition, double seconds) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(1000);
  }
  return true;
}

namespace {

// Waits for `condition` of the running process `pid`.
bool AwaitWhileRunning(pid_t pid, const std::function<bool()>& condition,
                       double seconds) {
  bool ended = false;
  bool held = AwaitTrue(
      [&] {
        if (condition()) return true;
        ended = Ended(pid);
        return ended;
      },
      seconds);
  return held && !ended;
}

}  // namespace

bool AwaitState(pid_t pid, char state, double seconds) {
  return AwaitWhileRunning(
      pid, [&] { return ProcessState(pid) == state; }, seconds);
}

bool AwaitEnd(pid_t pid, double seconds) {
  return AwaitTrue([&] { return Ended(pid); }, seconds);
}

bool StaysInState(pid_t pid, char state, double seconds) {
  return !AwaitTrue([&] { return ProcessState(pid) != state; }, seconds);
}

bool InSignalSet(pid_t pid, std::string_view set, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(set) && line.size() > set.size() &&
        line[set.size()] == ':') {
      unsigned long long bits =
          std::stoull(line.substr(set.size() + 1), nullptr, 16);
      return (bits >> (signal - 1)) & 1;
    }
  }
  return false;
}

bool AwaitUnblocked(pid_t pid, int signal, double seconds) {
  return AwaitWhileRunning(
      pid, [&] { return !InSignalSet(pid, "SigBlk", signal); }, seconds);
}

bool AwaitCaught(pid_t pid, int signal, double seconds) {
  return AwaitWhileRunning(
      pid, [&] { return InSignalSet(pid, "SigCgt", signal); }, seconds);
}

bool AwaitIgnored(pid_t pid, int signal, double seconds) {
  return AwaitWhileRunning(
      pid, [&] { return InSignalSet(pid, "SigIgn", signal); }, seconds);
}

bool AwaitPending(pid_t pid, int signal, double seconds) {
  return AwaitWhileRunning(
      pid,
      [&] {
        return InSignalSet(pid, "ShdPnd", signal) ||
               InSignalSet(pid, "SigPnd", signal);
      },
      seconds);
}

namespace {

// The descriptor of the one pollfd at `address` in process `pid`, read
// from its memory; -1 when it cannot be read.
int PolledDescriptor(pid_t pid, unsigned long long address) {
  int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(),
                      O_RDONLY | O_CLOEXEC);
  if (memory < 0) return -1;
  pollfd polled{};
  bool read = ::pread(memory, &polled, sizeof polled, off_t(address)) ==
              ssize_t(sizeof polled);
  ::close(memory);
  return read ? polled.fd : -1;
}

// Whether process `pid` sleeps waiting for input on `fd`: in a read(2) of
// it, or in a poll of it alone.
bool WaitingForInput(pid_t pid, int fd) {
  // /proc/PID/syscall: the call a sleeping process is in and its
  // arguments ("0 0x0 ..." for a read of descriptor 0), else "running".
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first, second;
  if (!(call >> number >> first >> second)) return false;
  if (ProcessState(pid) != 'S') return false;
  unsigned long long argument = std::stoull(first, nullptr, 16);
  if (number == SYS_read) return argument == static_cast<unsigned>(fd);
  bool poll = number == SYS_ppoll;
#ifdef SYS_poll
  poll = poll || number == SYS_poll;
#endif
  return poll && std::stoull(second, nullptr, 16) == 1 &&
         PolledDescriptor(pid, argument) == fd;
}

}  // namespace

bool AwaitWaitingForInput(pid_t pid, int fd, double seconds) {
  return AwaitWhileRunning(
      pid, [&] { return WaitingForInput(pid, fd); }, seconds);
}

long long BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

bool AwaitBytesRead(pid_t pid, long long bytes, double seconds) {
  return AwaitWhileRunning(
      pid, [&] { return BytesRead(pid) >= bytes; }, seconds);
}

}  // namespace bbs::e2e
