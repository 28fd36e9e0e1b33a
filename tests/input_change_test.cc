// dupfinder and crosscheck when userid.dta or userid.dup changes while the
// run reads them: the run is held at a write-out of its report, the file is
// cut short, grown, rewritten in place or replaced, and the run let go.
// Whichever way the run goes (an index with the users copied out of a
// mapping, blocks read for every pair, one read per record), it either
// gives the report of the files as they were when it opened them or stops
// with the change, on the same last whole line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/report_writer.h"
#include "common/user_id_record.h"
#include "testing/scratch_dir.h"
#include "tests/board_records.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

constexpr size_t kRecord = UserIdRecord::kRecordLength;

// The ways each program runs, by memory budget.
struct Way {
  const char* name;
  const char* budget;  // BBS_MEMORY_BUDGET; "" for the default
};

const Way kWays[] = {
    {"indexed", ""},
    {"blocks for every pair", "16K"},
    {"one read per record", "1"},
};

struct Change {
  const char* what;
  void (*make)(const std::string& path);
  bool ends_run;
};

void CutBy(const std::string& path, off_t bytes) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_EQ(::truncate(path.c_str(), st.st_size - bytes), 0);
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t k; (k = ::read(fd, block, sizeof block)) > 0;) {
    bytes.append(block, size_t(k));
  }
  ::close(fd);
  return bytes;
}

void WriteAt(const std::string& path, off_t at, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at),
            ssize_t(bytes.size()));
  ::close(fd);
}

// Every birthday of the file at `path` rewritten in place, by the bytes.
void RewriteBirthdays(const std::string& path) {
  std::string bytes = ReadAll(path);
  for (size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
    bytes.replace(at + UserIdRecord::kBirthday.offset, 8, "11/11/11");
  }
  WriteAt(path, 0, bytes);
}

// The rewrite above with the file's times put back afterwards, as a copy
// tool that keeps times does, and then the name removed: its size and
// modification time are those of the opening, and the change time moved
// with the link count.
void RewriteKeepingTimesThenRemove(const std::string& path) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  RewriteBirthdays(path);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(::unlink(path.c_str()), 0);
}

const Change kChanges[] = {
    // Inside the last page of a mapping, which then reads as zero bytes.
    {"cut short by 900 bytes",
     [](const std::string& path) { CutBy(path, 900); }, true},
    {"cut to half",
     [](const std::string& path) {
       struct stat st;
       ASSERT_EQ(::stat(path.c_str(), &st), 0);
       ASSERT_EQ(::truncate(path.c_str(), st.st_size / 2), 0);
     },
     true},
    {"grown by 100 users",
     [](const std::string& path) {
       struct stat st;
       ASSERT_EQ(::stat(path.c_str(), &st), 0);
       WriteAt(path, st.st_size, Users(100, "NEW"));
     },
     true},
    {"every birthday rewritten in place", RewriteBirthdays, true},
    {"rewritten in place, its times put back, then removed",
     RewriteKeepingTimesThenRemove, true},
    // The run reads on in the file it opened.
    {"replaced under its name",
     [](const std::string& path) {
       const std::string fresh = path + ".new";
       int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
       ASSERT_GE(fd, 0);
       std::string bytes = Users(7, "NEW");
       ASSERT_EQ(::write(fd, bytes.data(), bytes.size()),
                 ssize_t(bytes.size()));
       ::close(fd);
       ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
     },
     false},
    {"removed",
     [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); },
     false},
};

// The board of one run: its files by name.
struct BoardFiles {
  std::vector<std::pair<std::string, std::string>> files;
};

// Back-dated, so that a change made right after the run opened them shows
// in their times even where the clock is coarse.
void Lay(const ScratchDir& dir, const BoardFiles& board) {
  const struct timespec old[2] = {{820454400, 0}, {820454400, 0}};
  for (const auto& [name, bytes] : board.files) {
    dir.WriteFile(name, bytes);
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.PathOf(name).c_str(), old, 0), 0);
  }
}

// The whole lines of `text` among its first `bytes` bytes.
std::string WholeLinesOf(const std::string& text, size_t bytes) {
  if (bytes >= text.size()) return text;
  size_t end = text.rfind("\r\n", bytes - 2);
  return end == std::string::npos ? "" : text.substr(0, end + 2);
}

struct Scene {
  const char* name;
  const char* program;
  const char* report;
  BoardFiles board;
  const char* changed;  // the file changed
  int hold;             // the write-out the change is made at
  std::vector<Way> ways;
};

void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

class InputChangeTest : public testing::TestWithParam<Scene> {};

TEST_P(InputChangeTest, SameOutcomeOnEveryWay) {
  const Scene& s = GetParam();
  for (const Way& way : s.ways) {
    RunOptions options;
    if (*way.budget != '\0') {
      options.env.push_back(std::string("BBS_MEMORY_BUDGET=") + way.budget);
    }
    ScratchDir unchanged;
    Lay(unchanged, s.board);
    RunResult whole = RunProgram(s.program, unchanged.path(), options);
    ASSERT_EQ(whole.status, 0) << whole.out;
    const std::string full = unchanged.ReadFile(s.report);
    ASSERT_GT(full.size(), size_t(s.hold - 1) * ReportWriter::kBufferSize)
        << "the report ends before the write-out held";
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(way.name) + ", " + s.changed + " " +
                   change.what);
      ScratchDir dir;
      Lay(dir, s.board);
      options.hold_before_writes = {s.hold};
      bool held = false;
      options.while_running = [&](pid_t pid) {
        Hold hold(pid, s.hold);
        held = hold.held();
        if (held) change.make(dir.PathOf(s.changed));
      };
      RunResult result = RunProgram(s.program, dir.path(), options);
      ASSERT_TRUE(held) << "the run ended before its write-out";
      const std::string report = dir.ReadFile(s.report);
      if (!change.ends_run) {
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_TRUE(report == full) << report.size() << " of " << full.size();
        continue;
      }
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, std::string("\r\nPath/File access error in ") +
                                s.program + " reading " + s.changed +
                                ", which changed while the run read it\r\n");
      // The write-outs up to the one held, cut back to their last whole
      // line: the same bytes on every way.
      const std::string expected =
          WholeLinesOf(full, size_t(s.hold) * ReportWriter::kBufferSize);
      EXPECT_TRUE(report == expected)
          << report.size() << " bytes, not " << expected.size();
      EXPECT_EQ(report.find('\0'), std::string::npos);
    }
  }
}

std::vector<Way> AllWays() { return {std::begin(kWays), std::end(kWays)}; }

INSTANTIATE_TEST_SUITE_P(
    Scenes, InputChangeTest,
    testing::Values(Scene{"dupfinder",
                          "dupfinder",
                          "possdup.rpt",
                          {{{"bbssup.txt", Registrations(20)},
                            {"userid.dta", Users(2000, "NEW")}}},
                          "userid.dta",
                          2,
                          AllWays()},
                    // Changed before anything of the report reached the disk.
                    Scene{"dupfinder_at_the_first_write_out",
                          "dupfinder",
                          "possdup.rpt",
                          {{{"bbssup.txt", Registrations(20)},
                            {"userid.dta", Users(2000, "NEW")}}},
                          "userid.dta",
                          1,
                          AllWays()},
                    Scene{"crosscheck_userid_dta",
                          "crosscheck",
                          "cuposdup.rpt",
                          {{{"userid.dup", Users(40, "NEW")},
                            {"userid.dta", Users(2000, "NEW")}}},
                          "userid.dta",
                          2,
                          AllWays()},
                    Scene{"crosscheck_userid_dup",
                          "crosscheck",
                          "cuposdup.rpt",
                          {{{"userid.dup", Users(40, "NEW")},
                            {"userid.dta", Users(2000, "NEW")}}},
                          "userid.dup",
                          2,
                          AllWays()},
                    // A short userid.dup with few pairs is indexed itself,
                    // userid.dta read through once and its pairs copied out of
                    // a mapping at the end: the one write-out is the last.
                    Scene{"crosscheck_through_userid_dup",
                          "crosscheck",
                          "cuposdup.rpt",
                          {{{"userid.dup", Users(40, "DUP")},
                            {"userid.dta", Users(2000, "NEW")}}},
                          "userid.dta",
                          1,
                          {{"indexed", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bbs::e2e
