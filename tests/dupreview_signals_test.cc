// dupreview stopped in the middle of writing: a run held just before one
// of its write-outs (RunOptions::hold_before_writes) is sent a signal, or
// has userid.dta cut short under it, and must leave last night's outputs
// byte for byte and no temporary file behind; decide, held or killed while
// it rewrites dupreview.dec, leaves the old file or the new one, never
// half of one.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/user_id_record.h"
#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

const std::vector<std::string> kOutputs = {"dupreview.txt", "dupreview.csv",
                                           "dupreview.html", "dupreview.model"};

// The size of a write-out of an output (common/replaced_file.h).
constexpr size_t kWriteOut = 64 * 1024;

// `users` users and `registrations` registrations, every third of them a
// user registering again with a changed name, so that the review lists
// many pairs and each output takes several write-outs.
std::string UserSheet(int users) {
  std::string sheet = "user_id,birthday,street_address,phone,phone4\n";
  for (int i = 1; i <= users; ++i) {
    sheet += "USER " + std::to_string(i) + " LASTNAME" +
             std::to_string(i % 97) + ",0" + std::to_string(1 + i % 9) + "/" +
             std::to_string(10 + i % 18) + "/" + std::to_string(40 + i % 50) +
             "," + std::to_string(i) + " Main St,217" +
             std::to_string(5550000 + i) + "," +
             std::to_string(1000 + i % 9000) + "\n";
  }
  return sheet;
}

std::string RegistrationSheet(int registrations, int users, int first = 1) {
  std::string sheet = "lead_a,user_id,birthday,street_address,phone\n";
  for (int r = first; r < first + registrations; ++r) {
    int i = r % 3 == 0 ? (r * 7) % users + 1 : users + r;
    sheet += "1,USR " + std::to_string(i) + " LASTNAME" +
             std::to_string(i % 97) + ",0" + std::to_string(1 + i % 9) + "/" +
             std::to_string(10 + i % 18) + "/" + std::to_string(40 + i % 50) +
             "," + std::to_string(i) + " Main Street,(217) " +
             std::to_string(5550000 + i) + "\n";
  }
  return sheet;
}

constexpr int kUsers = 6000;
constexpr int kRegistrations = 1500;

// Last night's board, and tonight's: more registrations, another day.
void LayBoard(const ScratchDir& dir, bool tonight) {
  dir.WriteFile("userid.dta", UserIdRecords(UserSheet(kUsers)));
  std::string registrations =
      NewUserRecords(RegistrationSheet(kRegistrations, kUsers));
  if (tonight) {
    registrations +=
        NewUserRecords(RegistrationSheet(300, kUsers, kRegistrations + 1));
  }
  dir.WriteFile("bbssup.txt", registrations);
}

RunOptions Tonight() {
  RunOptions options;
  options.clock = "1996-03-06 10:11:12.34";
  return options;
}

// The names in `dir` of temporary files ("." NAME ... ".tmp").
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name.size() > 5 && name[0] == '.' &&
        name.compare(name.size() - 4, 4, ".tmp") == 0) {
      names.push_back(name);
    }
  }
  ::closedir(d);
  return names;
}

// Last night's outputs, tonight's from a run that was not stopped, and the
// number of write-outs tonight's run makes.
struct Nights {
  std::vector<std::string> last;
  std::vector<std::string> tonight;
  int write_outs = 0;
};

const Nights& TheNights() {
  static const Nights nights = [] {
    Nights n;
    ScratchDir dir;
    LayBoard(dir, false);
    RunResult first = RunProgram("dupreview", dir.path());
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    for (const std::string& name : kOutputs) {
      n.last.push_back(dir.ReadFile(name));
    }
    LayBoard(dir, true);
    RunResult second = RunProgram("dupreview", dir.path(), Tonight());
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    for (const std::string& name : kOutputs) {
      n.tonight.push_back(dir.ReadFile(name));
      n.write_outs +=
          int((n.tonight.back().size() + kWriteOut - 1) / kWriteOut);
    }
    return n;
  }();
  return nights;
}

// Tonight's board, with last night's outputs beside it.
void LayLastNight(const ScratchDir& dir) {
  LayBoard(dir, true);
  const Nights& nights = TheNights();
  for (size_t i = 0; i < kOutputs.size(); ++i) {
    dir.WriteFile(kOutputs[i], nights.last[i]);
  }
}

void ExpectLastNightsOutputs(const ScratchDir& dir) {
  const Nights& nights = TheNights();
  for (size_t i = 0; i < kOutputs.size(); ++i) {
    EXPECT_TRUE(dir.ReadFile(kOutputs[i]) == nights.last[i])
        << kOutputs[i] << " is not last night's";
  }
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

TEST(DupreviewSignalsTest, TheBoardTakesSeveralWriteOuts) {
  const Nights& nights = TheNights();
  EXPECT_GE(nights.write_outs, 6);
  // Each output of tonight differs from last night's, so that one replaced
  // by a stopped run shows.
  for (size_t i = 0; i < kOutputs.size(); ++i) {
    EXPECT_FALSE(nights.tonight[i] == nights.last[i]) << kOutputs[i];
  }
}

// Where the run is held: the first write-out, one in the middle, the last
// (the set's final write-out, after every output was made and just before
// any is renamed into place).
enum class At { kFirst, kMiddle, kLast };

int WriteOut(At at) {
  int last = TheNights().write_outs;
  switch (at) {
    case At::kFirst:
      return 1;
    case At::kMiddle:
      return last / 2;
    case At::kLast:
      return last;
  }
  return 1;
}

struct Stop {
  const char* name;
  int signal;  // 0: userid.dta is cut short instead
  At at;
  int status;
  std::string shown;
};

const std::string kChanged =
    "\r\nPath/File access error in dupreview reading userid.dta, which "
    "changed while the run read it\r\n";

TEST(DupreviewSignalsTest, AStoppedRunLeavesLastNightsOutputsWhole) {
  const Stop stops[] = {
      {"SIGINT at the first write-out", SIGINT, At::kFirst, 130, "*Break*"},
      {"SIGINT in the middle", SIGINT, At::kMiddle, 130, "*Break*"},
      {"SIGINT at the last write-out", SIGINT, At::kLast, 130, "*Break*"},
      {"SIGTERM in the middle", SIGTERM, At::kMiddle, 143, ""},
      {"SIGTERM at the last write-out", SIGTERM, At::kLast, 143, ""},
      {"SIGHUP in the middle", SIGHUP, At::kMiddle, 129, ""},
      {"SIGHUP at the last write-out", SIGHUP, At::kLast, 129, ""},
      {"userid.dta cut short", 0, At::kFirst, 1, kChanged},
      {"userid.dta cut short in the middle", 0, At::kMiddle, 1, kChanged},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    ScratchDir dir;
    LayLastNight(dir);
    RunOptions options = Tonight();
    const int write = WriteOut(stop.at);
    options.hold_before_writes = {write};
    bool held = false;
    options.while_running = [&](pid_t pid) {
      Hold hold(pid, write);
      held = hold.held();
      if (!held) return;
      if (stop.signal != 0) {
        ASSERT_EQ(::kill(pid, stop.signal), 0);
      } else {
        struct stat st;
        ASSERT_EQ(::stat(dir.PathOf("userid.dta").c_str(), &st), 0);
        ASSERT_EQ(
            ::truncate(dir.PathOf("userid.dta").c_str(), st.st_size - 900), 0);
      }
    };
    RunResult result = RunProgram("dupreview", dir.path(), options);
    ASSERT_TRUE(held) << "the run ended before write-out " << write;
    EXPECT_EQ(result.status, stop.status) << result.out << result.err;
    EXPECT_EQ(result.out, stop.shown);
    EXPECT_EQ(result.err, "");
    ExpectLastNightsOutputs(dir);
  }
}

// Letting go of a run that SIGKILL ended writes to a FIFO nobody reads.
struct IgnorePipe {
  void (*saved)(int) = ::signal(SIGPIPE, SIG_IGN);
  ~IgnorePipe() { ::signal(SIGPIPE, saved); }
};

// SIGKILL leaves the run no way to tidy up: last night's outputs stand,
// and the next run removes what the killed one left.
TEST(DupreviewSignalsTest, AKilledRunsLeftoversGoWithTheNextRun) {
  IgnorePipe ignore_pipe;
  ScratchDir dir;
  LayLastNight(dir);
  RunOptions options = Tonight();
  const int write = WriteOut(At::kMiddle);
  options.hold_before_writes = {write};
  bool held = false;
  options.while_running = [&](pid_t pid) {
    Hold hold(pid, write);
    held = hold.held();
    if (held) {
      ASSERT_EQ(::kill(pid, SIGKILL), 0);
    }
  };
  RunResult result = RunProgram("dupreview", dir.path(), options);
  ASSERT_TRUE(held);
  EXPECT_EQ(result.status, 128 + SIGKILL);
  const Nights& nights = TheNights();
  for (size_t i = 0; i < kOutputs.size(); ++i) {
    EXPECT_TRUE(dir.ReadFile(kOutputs[i]) == nights.last[i]) << kOutputs[i];
  }
  EXPECT_FALSE(Temporaries(dir.path()).empty()) << "nothing was left to tidy";

  RunResult next = RunProgram("dupreview", dir.path(), Tonight());
  ASSERT_EQ(next.status, 0) << next.out;
  for (size_t i = 0; i < kOutputs.size(); ++i) {
    // The page carries a key of the board's directory, which is another.
    if (kOutputs[i] == "dupreview.html") continue;
    EXPECT_TRUE(dir.ReadFile(kOutputs[i]) == nights.tonight[i]) << kOutputs[i];
  }
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

// A verdict file of many lines, so that decide rewrites it in several
// write-outs.
std::string ManyVerdicts() {
  std::string dec =
      "pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,"
      "levels,verdict,date\n";
  for (int n = 1; n <= 30; ++n) {
    for (int m = 1; m <= 100; ++m) {
      dec += "default," + std::to_string(n) + "," + std::to_string(m) +
             ",USR " + std::to_string(n) + ",USER " + std::to_string(m) +
             ",0123456789abcdef,name=close;birthday=exact;street=blank;"
             "phone=last4;line2=blank;line4=blank,different,1996-03-05\n";
    }
  }
  return dec;
}

// The bytes decide writes over `old_dec` for one more verdict, unstopped.
std::string DecidedOnce(const std::string& old_dec,
                        const std::vector<std::string>& args) {
  ScratchDir dir;
  LayBoard(dir, true);
  dir.WriteFile("dupreview.dec", old_dec);
  RunOptions options = Tonight();
  options.args = args;
  RunResult decide = RunProgram("dupreview", dir.path(), options);
  EXPECT_EQ(decide.status, 0) << decide.out;
  return dir.ReadFile("dupreview.dec");
}

TEST(DupreviewSignalsTest, DecideStoppedMidWriteLeavesTheVerdictFileWhole) {
  IgnorePipe ignore_pipe;
  const std::string old_dec = ManyVerdicts();
  const std::vector<std::string> args = {"decide", "3", "7", "same"};
  const std::string new_dec = DecidedOnce(old_dec, args);
  ASSERT_NE(new_dec, old_dec);
  const int last = int((new_dec.size() + kWriteOut - 1) / kWriteOut);
  ASSERT_GE(last, 3);
  struct Case {
    int signal;
    int write;
    int status;
  };
  const Case cases[] = {
      {SIGINT, 2, 130},     {SIGTERM, 2, 143},   {SIGHUP, 2, 129},
      {SIGKILL, 2, 137},    {SIGINT, last, 130}, {SIGTERM, last, 143},
      {SIGKILL, last, 137},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " at write-out " +
                 std::to_string(c.write) + " of " + std::to_string(last));
    ScratchDir dir;
    LayBoard(dir, true);
    dir.WriteFile("dupreview.dec", old_dec);
    RunOptions options = Tonight();
    options.args = args;
    options.hold_before_writes = {c.write};
    bool held = false;
    options.while_running = [&](pid_t pid) {
      Hold hold(pid, c.write);
      held = hold.held();
      if (held) {
        ASSERT_EQ(::kill(pid, c.signal), 0);
      }
    };
    RunResult result = RunProgram("dupreview", dir.path(), options);
    ASSERT_TRUE(held);
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_TRUE(dir.ReadFile("dupreview.dec") == old_dec)
        << "dupreview.dec is not the old one";
    if (c.signal != SIGKILL) {
      EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
      continue;
    }
    // The next decide tidies what the killed one left and writes whole.
    options.hold_before_writes.clear();
    options.while_running = nullptr;
    RunResult again = RunProgram("dupreview", dir.path(), options);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_TRUE(dir.ReadFile("dupreview.dec") == new_dec);
    EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
  }
}

// userid.dta changed under the run at its first write-out, all of it after
// the run opened the file: rewritten in place with its times put back (as
// a copy tool that keeps times does) and then removed ends the run as any
// rewrite does; removed alone, the run reads on in the file it opened.
TEST(DupreviewSignalsTest, AnInputRewrittenWithItsTimesPutBackThenRemoved) {
  struct Case {
    const char* name;
    bool rewrite;
    int status;
    std::string shown;
  };
  const Case cases[] = {
      {"rewritten, its times put back, removed", true, 1, kChanged},
      {"removed", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    LayLastNight(dir);
    RunOptions options = Tonight();
    options.hold_before_writes = {1};
    bool held = false;
    options.while_running = [&](pid_t pid) {
      Hold hold(pid, 1);
      held = hold.held();
      if (!held) return;
      const std::string path = dir.PathOf("userid.dta");
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      if (c.rewrite) {
        std::string bytes = dir.ReadFile("userid.dta");
        for (size_t at = 0; at + UserIdRecord::kRecordLength <= bytes.size();
             at += UserIdRecord::kRecordLength) {
          bytes.replace(at + UserIdRecord::kBirthday.offset, 8, "11/11/11");
        }
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0),
                  ssize_t(bytes.size()));
        ::close(fd);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      }
      ASSERT_EQ(::unlink(path.c_str()), 0);
    };
    RunResult result = RunProgram("dupreview", dir.path(), options);
    ASSERT_TRUE(held) << "the run ended before its first write-out";
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_EQ(result.out, c.shown);
    if (c.status != 0) {
      ExpectLastNightsOutputs(dir);
      continue;
    }
    const Nights& nights = TheNights();
    for (size_t i = 0; i < kOutputs.size(); ++i) {
      // The page carries a key of the board's directory, which is another.
      if (kOutputs[i] == "dupreview.html") continue;
      EXPECT_TRUE(dir.ReadFile(kOutputs[i]) == nights.tonight[i])
          << kOutputs[i];
    }
  }
}

}  // namespace
}  // namespace bbs::e2e
