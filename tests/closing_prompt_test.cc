// The closing prompt at an interactive console, on a pseudo-terminal made by
// the test: after a stop on error or a keyboard break the program shows
// "Hit any key to return to system", drops keys typed ahead, waits for one
// key read without echo, and leaves the terminal's modes as it found them.
// With standard input or output redirected there is no prompt and no wait.
// A SIGTERM ends the wait too.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

constexpr char kPrompt[] = "\r\nHit any key to return to system";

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
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return master_ >= 0; }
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
  const std::string& ReadUntil(std::string_view text,
                               double seconds = kPatience) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration<double>(seconds);
    while (screen_.find(text) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      ReadFor(0.01);
    }
    return screen_;
  }
  // All the screen has shown, once every program has let go of the
  // terminal: closes the test's side of it, then reads to the end.
  const std::string& ReadToEnd(double seconds = kPatience) {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration<double>(seconds);
    while (!at_end_ && std::chrono::steady_clock::now() < deadline) {
      ReadFor(0.01);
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
    if (k <= 0) {
      // With no side of the terminal open, the end (EIO) follows the
      // last byte shown.
      if (slave_ < 0 && (k == 0 || errno == EIO)) at_end_ = true;
      return false;
    }
    screen_.append(chunk, size_t(k));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  bool at_end_ = false;
  std::string screen_;
};

// A board where signups stops on error: its report is a directory.
void RefuseReport(const Board& board) {
  ::unlink(board.dir().PathOf("newusr.rpt").c_str());
  ::mkdir(board.dir().PathOf("newusr.rpt").c_str(), 0777);
}

struct PromptCase {
  const char* name;
  // Ctrl+C typed at the terminal during a run of a large board; else the
  // run stops on error.
  bool typed_break;
  const char* screen_before;  // what the screen begins with
  const char* key;            // the key that ends the prompt
  int status;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

const PromptCase kPromptCases[] = {
    {"StopOnError", false, "\r\nPath/File access error", "x", 1},
    {"KeyboardBreak", true, "*Break*", "x", 128 + SIGINT},
    // With the signal keys off during the prompt, Ctrl+C is a key too.
    {"ControlCAsTheKey", false, "\r\nPath/File access error", "\x03", 1},
};

class ClosingPromptTest : public testing::TestWithParam<PromptCase> {};

TEST_P(ClosingPromptTest, WaitsForOneKeyWithoutEcho) {
  const PromptCase& c = GetParam();
  Board board("signups", c.typed_break ? Size::kLarge : Size::kSmall);
  if (!c.typed_break) RefuseReport(board);
  Terminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  const tcflag_t modes_before = terminal.LocalModes();
  // Typed ahead, and echoed before the run starts: the terminal echoes in
  // its own time, and an echo that came after the prompt would look like
  // the prompt showing the keys.
  terminal.Type("typed ahead\n");
  ASSERT_NE(terminal.ReadUntil("typed ahead\n").find("typed ahead\n"),
            std::string::npos)
      << "the terminal did not echo the keys typed ahead";
  RunOptions& options = board.options;
  options.stdin_fd = terminal.slave();
  options.stdout_fd = terminal.slave();
  if (c.typed_break) options.hold_before_writes = {1};
  options.while_running = [&](pid_t pid) {
    if (c.typed_break) {
      // Typed while the run is held before its first write-out; the
      // terminal's echo of it comes after the signal is sent.
      Hold hold(pid, 1);
      ASSERT_TRUE(hold.held()) << "the run ended before its first write-out";
      terminal.Type("\x03");
      ASSERT_NE(terminal.ReadUntil("^C").find("^C"), std::string::npos)
          << terminal.ReadUntil("");
    }
    std::string screen = terminal.ReadUntil(kPrompt);
    ASSERT_NE(screen.find(kPrompt), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.screen_before), std::string::npos) << screen;
    // Waiting for the key, with nothing to read: the keys typed ahead are
    // gone, and did not end the prompt.
    ASSERT_TRUE(AwaitWaitingForInput(pid, STDIN_FILENO))
        << "the keys typed ahead ended the prompt";
    EXPECT_EQ(terminal.LocalModes() & (ICANON | ECHO | ISIG), 0u);
    terminal.Type(c.key);
    EXPECT_TRUE(AwaitEnd(pid)) << "the key did not end the prompt";
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(terminal.LocalModes(), modes_before) << "modes not restored";
  const std::string& screen = terminal.ReadToEnd();
  EXPECT_TRUE(screen.ends_with(std::string(kPrompt) + "\r\n"))
      << "the key was echoed or the line not ended: " << screen;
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
    Board board("signups", Size::kSmall);
    RefuseReport(board);
    Terminal terminal;
    if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    RunOptions& options = board.options;
    (terminal_in ? options.stdin_fd : options.stdout_fd) = terminal.slave();
    options.while_running = [&](pid_t pid) {
      EXPECT_TRUE(AwaitEnd(pid)) << "waits for a key";
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.status, 1);
    std::string shown = terminal_in ? result.out : terminal.ReadToEnd();
    EXPECT_TRUE(shown.starts_with("\r\nPath/File access error")) << shown;
    EXPECT_EQ(shown.find("Hit any key"), std::string::npos) << shown;
  }
}

// A stop on error waits for a key; a SIGTERM ends that wait too, so `kill`
// is never held up by a prompt nobody sees.
TEST(ClosingPromptTest, KillSignalEndsTheWait) {
  Board board("signups", Size::kSmall);
  RefuseReport(board);
  Terminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  board.options.stdin_fd = terminal.slave();
  board.options.stdout_fd = terminal.slave();
  bool ended = false;
  board.options.while_running = [&](pid_t pid) {
    std::string screen = terminal.ReadUntil(kPrompt);
    ASSERT_NE(screen.find(kPrompt), std::string::npos) << screen;
    ASSERT_TRUE(AwaitCaught(pid, SIGTERM));
    ::kill(pid, SIGTERM);
    ended = AwaitEnd(pid);
    if (!ended) terminal.Type("x");  // let it go
  };
  RunResult result = board.Run();
  EXPECT_TRUE(ended) << "still waiting for a key after SIGTERM";
  EXPECT_EQ(result.status, 1);
}

}  // namespace
}  // namespace bbs::e2e
