// End-to-end tests: running a built program in a directory of its own and
// looking at what it left there.
#ifndef BBS_TESTS_HARNESS_H_
#define BBS_TESTS_HARNESS_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bbs::e2e {

// The clock every run sees unless told otherwise: dates read 03-05-1996.
inline constexpr std::string_view kDefaultClock = "1996-03-05 10:11:12.34";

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
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the built program `program` with `dir` as its current directory,
// standard input from /dev/null.
RunResult RunProgram(std::string_view program, const std::string& dir,
                     const RunOptions& options = {});

// Record files from CSV sheets (bbsrec/record_csv.h), and other files from
// readable sources (tools/source_text.h).
std::string NewUserRecords(std::string_view sheet);
std::string UserIdRecords(std::string_view sheet);
std::string Bytes(std::string_view source);

// Drops root's privileges to the unprivileged user `nobody`, so permission
// bits apply; true when running as that user afterwards.
bool BecomeNobody();

// Whether this process may mount file systems (root in CI).
bool CanMount();

// The state letter of process `pid` in /proc ('R', 'S', 'T' for stopped,
// ...), or 0 once it has gone.
char ProcessState(pid_t pid);

// Waits up to `seconds` for process `pid` to reach `state`.
bool AwaitState(pid_t pid, char state, double seconds);

// Waits up to `seconds` until process `pid` no longer blocks `signal`.
bool AwaitUnblocked(pid_t pid, int signal, double seconds);

// Waits up to `seconds` until process `pid` has a handler for `signal`:
// before that, a program that catches the signal is still starting.
bool AwaitCaught(pid_t pid, int signal, double seconds);

}  // namespace bbs::e2e

#endif  // BBS_TESTS_HARNESS_H_
