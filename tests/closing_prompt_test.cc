// The closing prompt at an interactive console, on a pseudo-terminal made by
// the test: after a stop on error or a keyboard break the program shows
// "Hit any key to return to system", drops keys typed ahead, waits for one
// key read without echo, and leaves the terminal's modes as it found them.
// With standard input or output redirected there is no prompt and no wait.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/new_user_record.h"
#include "common/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

constexpr char kPrompt[] = "\r\nHit any key to return to system";

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A pseudo-terminal in its usual line mode (canonical, echoing, signal
// keys on), with output passed through untranslated so bytes compare.
class Terminal {
 public:
  Terminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios modes;
    ::tcgetattr(slave_, &modes);
    modes.c_lflag |= ICANON | ECHO | ISIG;
    modes.c_oflag &= tcflag_t(~OPOST);
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  ~Terminal() {
    if (!ok()) return;
    ::close(master_);
    ::close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  tcflag_t LocalModes() const {
    termios modes;
    ::tcgetattr(slave_, &modes);
    return modes.c_lflag;
  }
  void Type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  // What the screen has shown so far, read until it holds `text` or
  // `seconds` have passed.
  const std::string& ReadUntil(std::string_view text, double seconds) {
    for (double waited = 0;
         screen_.find(text) == std::string::npos && waited < seconds;
         waited += 0.01) {
      ReadFor(0.01);
    }
    return screen_;
  }
  // What the screen has shown, once it has shown nothing new for a while.
  const std::string& screen() {
    while (ReadFor(0.1)) {
    }
    return screen_;
  }

 private:
  // Reads what the screen shows within `seconds`; false for nothing.
  bool ReadFor(double seconds) {
    pollfd ready = {master_, POLLIN, 0};
    if (::poll(&ready, 1, int(seconds * 1000)) <= 0) return false;
    char chunk[4096];
    ssize_t k = ::read(master_, chunk, sizeof chunk);
    if (k <= 0) return false;
    screen_.append(chunk, size_t(k));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string screen_;
};

// Whether process `pid` has ended (gone, or a zombie waiting to be reaped)
// within `seconds`.
bool Ends(pid_t pid, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.01) {
    char state = ProcessState(pid);
    if (state == 0 || state == 'Z') return true;
    Sleep(0.01);
  }
  return false;
}

// A board where signups stops on error: its report is a directory.
void RefusedReport(const ScratchDir& dir) {
  ::mkdir(dir.PathOf("newusr.rpt").c_str(), 0777);
}

// A board big enough for signups to be caught by a typed Ctrl+C.
void LargeBoard(const ScratchDir& dir) {
  std::string record(NewUserRecord::kRecordLength, ' ');
  record.replace(NewUserRecord::kLeadA.offset, 6, "100000");
  std::string bytes;
  for (int i = 0; i < 50000; ++i) bytes += record;
  dir.WriteFile("bbssup.txt", bytes);
}

struct PromptCase {
  const char* name;
  void (*make_board)(const ScratchDir&);
  bool typed_break;           // Ctrl+C typed at the terminal during the run
  const char* screen_before;  // what the screen begins with
  const char* key;            // the key that ends the prompt
  int status;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

const PromptCase kPromptCases[] = {
    {"StopOnError", RefusedReport, false, "\r\nPath/File access error", "x", 1},
    {"KeyboardBreak", LargeBoard, true, "*Break*", "x", 0},
    // With the signal keys off during the prompt, Ctrl+C is a key too.
    {"ControlCAsTheKey", RefusedReport, false, "\r\nPath/File access error",
     "\x03", 1},
};

class ClosingPromptTest : public testing::TestWithParam<PromptCase> {};

TEST_P(ClosingPromptTest, WaitsForOneKeyWithoutEcho) {
  const PromptCase& c = GetParam();
  ScratchDir dir;
  c.make_board(dir);
  Terminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  const tcflag_t modes_before = terminal.LocalModes();
  terminal.Type("typed ahead\r");
  RunOptions options;
  options.stdin_fd = terminal.slave();
  options.stdout_fd = terminal.slave();
  options.while_running = [&](pid_t pid) {
    if (c.typed_break) {
      // Typed as soon as the run watches the keys: the run is short.
      ASSERT_TRUE(AwaitCaught(pid, SIGINT, 10));
      terminal.Type("\x03");
    }
    std::string screen = terminal.ReadUntil(kPrompt, 10);
    ASSERT_NE(screen.find(kPrompt), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.screen_before), std::string::npos) << screen;
    EXPECT_FALSE(Ends(pid, 0.5)) << "the keys typed ahead ended the prompt";
    EXPECT_EQ(terminal.LocalModes() & (ICANON | ECHO | ISIG), 0u);
    terminal.Type(c.key);
    if (!Ends(pid, 10)) {
      ADD_FAILURE() << "the key did not end the prompt";
      ::kill(pid, SIGKILL);
    }
    screen = terminal.screen();
    EXPECT_TRUE(screen.ends_with(std::string(kPrompt) + "\r\n"))
        << "the key was echoed or the line not ended: " << screen;
  };
  RunResult result = RunProgram("signups", dir.path(), options);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(terminal.LocalModes(), modes_before) << "modes not restored";
}

INSTANTIATE_TEST_SUITE_P(Ends, ClosingPromptTest,
                         testing::ValuesIn(kPromptCases),
                         [](const testing::TestParamInfo<PromptCase>& info) {
                           return std::string(info.param.name);
                         });

// Standard input or output redirected: the message alone, and the run ends
// without waiting for a key.
TEST(ClosingPromptTest, NoPromptWhenRedirected) {
  for (bool terminal_in : {true, false}) {
    SCOPED_TRACE(terminal_in ? "output redirected" : "input redirected");
    ScratchDir dir;
    RefusedReport(dir);
    Terminal terminal;
    if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    RunOptions options;
    (terminal_in ? options.stdin_fd : options.stdout_fd) = terminal.slave();
    options.while_running = [&](pid_t pid) {
      if (!Ends(pid, 10)) {
        ADD_FAILURE() << "waits for a key";
        ::kill(pid, SIGKILL);
      }
    };
    RunResult result = RunProgram("signups", dir.path(), options);
    EXPECT_EQ(result.status, 1);
    std::string shown = terminal_in ? result.out : terminal.screen();
    EXPECT_TRUE(shown.starts_with("\r\nPath/File access error")) << shown;
    EXPECT_EQ(shown.find("Hit any key"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace bbs::e2e
