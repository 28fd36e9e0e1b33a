// End-to-end tests: running a built program in a directory of its own and
// looking at what it left there.
#ifndef BBS_TESTS_HARNESS_H_
#define BBS_TESTS_HARNESS_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bbs::e2e {

// The clock every run sees unless told otherwise: dates read 03-05-1996.
inline constexpr std::string_view kDefaultClock = "1996-03-05 10:11:12.34";

// How long a test waits for a state that only a fault keeps from coming,
// on a machine as loaded and a build as slow as it may be.
inline constexpr double kPatience = 120;

struct RunOptions {
  std::string clock = std::string(kDefaultClock);  // "" for the real clock
  std::vector<std::string> env;                    // extra NAME=VALUE
  std::vector<std::string> args;                   // the command line's
  // Runs in the child just before the program starts (drop privileges,
  // set limits, mount...). Return false to have the child give up.
  std::function<bool()> in_child;
  // Runs in the test while the program runs (to send it signals, say);
  // the program's output is collected after it returns.
  std::function<void(pid_t)> while_running;
  // Descriptors of the test to give the program as its standard input and
  // output in place of /dev/null and the pipe that collects `out`. A
  // terminal among them becomes the program's controlling terminal, in a
  // session of its own.
  int stdin_fd = -1;
  int stdout_fd = -1;
  // The program waits just before each of these writes to a regular file,
  // counted from 1 over all its files, until the test lets it go on: a
  // Hold in `while_running` holds the run at a known point of its output
  // however fast the run goes (testing/hold_at_write.cc). Once
  // `while_running` returns, no hold waits any more.
  std::vector<int> hold_before_writes;
  // One file operation of the run fails (testing/fault_inject.cc): the
  // operation number `at` (from 1; 0 for none) of `kind`, "io" for an I/O
  // error, "full" for a disk full from there on; "rename" and "dirsync"
  // count the renames alone, or the syncs of a directory, and fail one
  // with an I/O error.
  struct Fault {
    std::string kind;
    long at = 0;
  };
  std::optional<Fault> fault;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
  // The run's peak resident set (wait4's ru_maxrss): its private memory
  // and the pages of the files it mapped, the program's own among them.
  long peak_kib = 0;
};

// Runs the program `program` of this build with `dir` as its current
// directory, standard input from /dev/null. A failure that `while_running` adds
// ends the program with SIGKILL, so a run left held or halted cannot hang the
// test.
RunResult RunProgram(std::string_view program, const std::string& dir,
                     const RunOptions& options = {});

// A run held just before its write number `write`, one of its
// RunOptions::hold_before_writes: the constructor waits until the run gets
// there, and the run stays held until the Hold is released or goes. A
// signal sent to a held run is handled before the run goes on.
class Hold {
 public:
  Hold(pid_t pid, int write, double seconds = kPatience);
  ~Hold() { Release(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // False when the run ended, or the time ran out, before the write.
  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

// Record files from CSV sheets (bbsrec/record_csv.h), and other files from
// readable sources (testing/source_text.h).
std::string NewUserRecords(std::string_view sheet);
std::string UserIdRecords(std::string_view sheet);
std::string Bytes(std::string_view source);

// The path of `relative` in the source tree of this build.
std::string SourcePath(std::string_view relative);

// Drops root's privileges to the unprivileged user `nobody`, so permission
// bits apply; true when running as that user afterwards.
bool BecomeNobody();

// Whether this process may mount file systems (root in CI).
bool CanMount();

// The state letter of process `pid` in /proc ('R', 'S', 'T' for stopped,
// 'Z' for ended and not yet reaped, ...), or 0 once it has gone.
char ProcessState(pid_t pid);

// Whether process `pid` has ended: gone, or a zombie.
bool Ended(pid_t pid);

// Waits up to `seconds` for `condition`, looking every millisecond; false
// when the time ran out. The Await helpers below also give up, false, as
// soon as process `pid` has ended without the state coming.
bool AwaitTrue(const std::function<bool()>& condition,
               double seconds = kPatience);

// Waits for process `pid` to reach `state` ('T': stopped).
bool AwaitState(pid_t pid, char state, double seconds = kPatience);

// Waits for process `pid` to end (true), or gives up (false).
bool AwaitEnd(pid_t pid, double seconds = kPatience);

// Whether process `pid` stays in `state` for all of `seconds`: for the
// check that something does not happen by itself.
bool StaysInState(pid_t pid, char state, double seconds);

// Whether `signal` is in a signal set of process `pid` from /proc:
// "SigBlk" blocked, "SigCgt" caught, "SigIgn" ignored, "SigPnd" and
// "ShdPnd" pending for the thread and for the process.
bool InSignalSet(pid_t pid, std::string_view set, int signal);

// Waits until process `pid` no longer blocks `signal`.
bool AwaitUnblocked(pid_t pid, int signal, double seconds = kPatience);

// Waits until process `pid` has a handler for `signal`: before that, a
// program that catches the signal is still starting.
bool AwaitCaught(pid_t pid, int signal, double seconds = kPatience);

// Waits until process `pid` ignores `signal`.
bool AwaitIgnored(pid_t pid, int signal, double seconds = kPatience);

// Waits until `signal` is pending for process `pid` (sent, and not yet
// delivered because the process is stopped or blocks it).
bool AwaitPending(pid_t pid, int signal, double seconds = kPatience);

// Waits until process `pid` sleeps waiting for input on descriptor `fd`
// (in a read of it, or a poll of it alone), which means nothing is there
// to read.
bool AwaitWaitingForInput(pid_t pid, int fd, double seconds = kPatience);

// Bytes process `pid` has read so far (rchar of /proc/PID/io); -1 once it
// has gone.
long long BytesRead(pid_t pid);

// Waits until process `pid` has read `bytes` bytes.
bool AwaitBytesRead(pid_t pid, long long bytes, double seconds = kPatience);

}  // namespace bbs::e2e

#endif  // BBS_TESTS_HARNESS_H_
