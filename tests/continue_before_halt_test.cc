// A pause taken back before it began: `kill -TSTP PID; kill -CONT PID`, as
// a script or an operator sends them, reaches a run that acts on the pause
// only at its next step. The continue comes between the request and the
// halt, and the run must go on to its end, never left stopped with its
// files and locks held until someone sends a second continue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/board.h"
#include "tests/board_records.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// The trials of each program; each lands its pair of signals at another
// point of the run.
constexpr int kTrials = 50;

// The CPU time process `pid` has used so far, all its threads together, in
// clock ticks; -1 once it has gone.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // After the command's closing parenthesis: state (3), ..., utime (14),
  // stime (15).
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stol(field);
    if (n == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The CPU time the children of this process have used, in clock ticks.
long ChildrenTicks() {
  rusage usage;
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const long per_second = ::sysconf(_SC_CLK_TCK);
  auto ticks = [&](const timeval& t) {
    return long(t.tv_sec) * per_second + long(t.tv_usec) * per_second / 1000000;
  };
  return ticks(usage.ru_utime) + ticks(usage.ru_stime);
}

// After the pair of signals: the run ends by itself (true), or stops for
// good (false; it is continued again, so that it can end).
bool GoesOnToItsEnd(pid_t pid) {
  bool stopped = false;
  AwaitTrue([&] {
    stopped = ProcessState(pid) == 'T';
    return stopped || Ended(pid);
  });
  if (stopped) ::kill(pid, SIGCONT);
  return !stopped;
}

// One run's directory: a large board of one of the key-watching programs,
// or dupreview on a board of many candidate pairs, checked on all the
// machine's cores, so that its worker threads may take the signals as
// well as the thread that acts on them.
class Scene {
 public:
  explicit Scene(const std::string& program) : program_(program) {
    if (program != "dupreview") {
      board_.emplace(program, Size::kLarge);
      for (const Output& output : board_->program().outputs) {
        compared_.emplace_back(output.name);
      }
      return;
    }
    dir_.emplace();
    dir_->WriteFile("bbssup.txt", Registrations(300));
    dir_->WriteFile("userid.dta", Users(20000, "NEW"));
    // The page carries a key of the board's directory, another each run.
    compared_ = {"dupreview.txt", "dupreview.csv", "dupreview.model"};
  }

  RunOptions& options() { return board_ ? board_->options : options_; }

  RunResult Run() {
    return RunProgram(program_, board_ ? board_->dir().path() : dir_->path(),
                      options());
  }

  // The outputs compared between runs, one after another.
  std::string Outputs() const {
    std::string all;
    for (const std::string& name : compared_) {
      all += name + ":" +
             (board_ ? board_->dir().ReadFile(name) : dir_->ReadFile(name));
    }
    return all;
  }

 private:
  std::string program_;
  std::optional<Board> board_;
  std::optional<ScratchDir> dir_;
  RunOptions options_;
  std::vector<std::string> compared_;
};

class ContinueBeforeHaltTest : public testing::TestWithParam<std::string> {};

// Waits until process `pid` has taken `signal`: sent and no longer
// pending. A continue that comes while a pause is still pending takes the
// pause back in the kernel already, before the run sees it.
bool AwaitTaken(pid_t pid, int signal) {
  return AwaitTrue([&] {
    return !InSignalSet(pid, "ShdPnd", signal) &&
           !InSignalSet(pid, "SigPnd", signal);
  });
}

// Signals the run takes one by one while it is held at its first
// write-out, all before the halt could begin; the later of a pause and a
// continue is the one that counts.
struct Sequence {
  const char* name;
  std::vector<int> signals;
  bool halts;
};

const Sequence kSequences[] = {
    {"pause, continue", {SIGTSTP, SIGCONT}, false},
    {"pause, continue, pause", {SIGTSTP, SIGCONT, SIGTSTP}, true},
    {"continue, pause, continue", {SIGCONT, SIGTSTP, SIGCONT}, false},
};

TEST_P(ContinueBeforeHaltTest, TheLaterOfPauseAndContinueCounts) {
  Scene reference(GetParam());
  ASSERT_EQ(reference.Run().status, 0);
  for (const Sequence& sequence : kSequences) {
    SCOPED_TRACE(sequence.name);
    Scene scene(GetParam());
    scene.options().hold_before_writes = {1};
    bool halted = false, went_on = false;
    scene.options().while_running = [&](pid_t pid) {
      {
        Hold hold(pid, 1);
        ASSERT_TRUE(hold.held()) << "the run ended before its first write-out";
        for (int signal : sequence.signals) {
          ASSERT_EQ(::kill(pid, signal), 0);
          ASSERT_TRUE(AwaitTaken(pid, signal));
        }
      }
      if (sequence.halts) {
        halted = AwaitState(pid, 'T');
        ::kill(pid, SIGCONT);
      }
      went_on = GoesOnToItsEnd(pid);
    };
    RunResult result = scene.Run();
    EXPECT_EQ(halted, sequence.halts);
    EXPECT_TRUE(went_on) << "left stopped after the last continue";
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(scene.Outputs() == reference.Outputs());
  }
}

// The two signals back to back, landed over the whole run by the CPU time
// it has used: none of the trials is left stopped.
TEST_P(ContinueBeforeHaltTest, NoTrialIsLeftStopped) {
  Scene reference(GetParam());
  const long before = ChildrenTicks();
  ASSERT_EQ(reference.Run().status, 0);
  const long run_ticks = ChildrenTicks() - before;
  int landed = 0, stopped = 0;
  for (int trial = 0; landed < kTrials && trial < 3 * kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Scene scene(GetParam());
    scene.options().while_running = [&](pid_t pid) {
      if (!AwaitCaught(pid, SIGTSTP)) return;
      const long at = run_ticks * (trial % 10) / 12;
      AwaitTrue([&] { return Ended(pid) || CpuTicks(pid) >= at; });
      if (Ended(pid)) return;
      ::kill(pid, SIGTSTP);
      ::kill(pid, SIGCONT);
      ++landed;
      if (!GoesOnToItsEnd(pid)) ++stopped;
    };
    RunResult result = scene.Run();
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(scene.Outputs() == reference.Outputs());
  }
  EXPECT_EQ(landed, kTrials) << "the runs ended before the signals came";
  EXPECT_EQ(stopped, 0) << stopped << " of " << landed
                        << " trials left stopped";
}

std::vector<std::string> PausedPrograms() {
  std::vector<std::string> names = ProgramNames(true);
  names.emplace_back("dupreview");
  return names;
}

INSTANTIATE_TEST_SUITE_P(Programs, ContinueBeforeHaltTest,
                         testing::ValuesIn(PausedPrograms()), ByProgramName());

}  // namespace
}  // namespace bbs::e2e
