// A write-out that fails while a run appends (a full disk, the file-size
// limit) leaves each appended file as it was, or as it was up to its
// append position with whole new lines after it. A file that ended with a
// Ctrl-Z end mark keeps it when no whole line of the run got in: the bytes
// the run wrote over are put back. Swept over every fill point of a small
// disk and over the file-size limits around the append position.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/board_records.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

constexpr std::string_view kEarlier = "A LINE FROM AN EARLIER RUN\r\n";

constexpr std::string_view kMarkEnd =
    "\x1a"
    "OLD BYTES BEHIND THE MARK";

// What an appended file held before the run: ending with a line end, or
// with a Ctrl-Z and the bytes behind it; and so that the mark ends a page
// of the disk, which has room then for what the run writes over it alone.
const std::string kEnds[] = {
    std::string(kEarlier),
    std::string(kEarlier) + std::string(kMarkEnd),
    std::string(4096 - kMarkEnd.size() - 2, 'E') + "\r\n" +
        std::string(kMarkEnd),
};

size_t AppendPosition(const std::string& before) {
  size_t mark = before.find('\x1a');
  return mark == std::string::npos ? before.size() : mark;
}

std::string Trace(const std::string& before) {
  return before.size() > 1000              ? ", Ctrl-Z end of a page"
         : before.size() > kEarlier.size() ? ", Ctrl-Z end"
                                           : "";
}

struct Program {
  const char* name;
  std::vector<const char*> appended;
};

const Program kProgramsAppending[] = {
    {"welcomer", {"password.dat", "usrltr.txt"}},
    {"replies", {"replies.rpt"}},
};

// The program's inputs, laid out in `dir`; the options that reach them.
RunOptions LayInputs(const ScratchDir& dir, const Program& program,
                     int registrations) {
  RunOptions options;
  if (std::string(program.name) == "replies") {
    dir.WriteFile("wgssup.txt", Registrations(registrations));
    return options;
  }
  ::mkdir(dir.PathOf("zara6").c_str(), 0755);
  dir.WriteFile("zara6/bbssup.txt", Registrations(registrations));
  dir.WriteFile("board.inf", "THE TEST BOARD\r\nBOX 1\r\nTOWN\r\nSYSOP\r\n");
  dir.WriteFile("letter.txt", "Your account is ready.\r\n");
  dir.WriteFile("letter2.txt", "See you online.\r\n");
  options.env.push_back("DOS_DRIVE_C=" + dir.path());
  return options;
}

// Every appended file after the run is `before`, or the start of `full`
// (the uninterrupted run's) up to a line end behind the append position.
void ExpectBeforeOrWholeLines(const std::string& before,
                              const std::string& full, const std::string& now) {
  if (now == before) return;
  const size_t position = AppendPosition(before);
  EXPECT_TRUE(now.size() > position && full.starts_with(now) &&
              now.ends_with("\r\n"))
      << now.size() << " bytes: ..."
      << now.substr(now.size() < 40 ? 0 : now.size() - 40);
}

// The outputs of `program` on `end` when nothing fails, in `dir`.
std::map<std::string, std::string> FullRun(const Program& program,
                                           const std::string& end,
                                           int registrations) {
  ScratchDir dir;
  RunOptions options = LayInputs(dir, program, registrations);
  for (const char* name : program.appended) dir.WriteFile(name, end);
  RunResult result = RunProgram(program.name, dir.path(), options);
  EXPECT_EQ(result.status, 0) << result.out;
  std::map<std::string, std::string> outputs;
  for (const char* name : program.appended) outputs[name] = dir.ReadFile(name);
  return outputs;
}

TEST(AppendFailureTest, FileSizeLimitAroundTheAppendPosition) {
  for (const Program& program : kProgramsAppending) {
    for (const std::string& end : kEnds) {
      const auto full = FullRun(program, end, 3);
      // Every limit from below the old length to some lines beyond the
      // append position, then further lines.
      std::vector<rlim_t> limits;
      const rlim_t position = AppendPosition(end);
      for (rlim_t l = position - 8; l < position + 140; ++l) {
        limits.push_back(l);
      }
      for (rlim_t l = position + 140; l < position + 1200; l += 37) {
        limits.push_back(l);
      }
      for (rlim_t limit : limits) {
        SCOPED_TRACE(std::string(program.name) + ", limit " +
                     std::to_string(limit) + Trace(end));
        ScratchDir dir;
        RunOptions options = LayInputs(dir, program, 3);
        for (const char* name : program.appended) dir.WriteFile(name, end);
        options.in_child = [limit] {
          rlimit l{limit, limit};
          return ::setrlimit(RLIMIT_FSIZE, &l) == 0;
        };
        RunResult result = RunProgram(program.name, dir.path(), options);
        if (result.status == 0) {
          for (const char* name : program.appended) {
            EXPECT_EQ(dir.ReadFile(name), full.at(name)) << name;
          }
          continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.starts_with("\r\nDisk full in ")) << result.out;
        for (const char* name : program.appended) {
          SCOPED_TRACE(name);
          ExpectBeforeOrWholeLines(end, full.at(name), dir.ReadFile(name));
        }
      }
    }
  }
}

// A tmpfs of 16 pages, filled beforehand up to each of them in turn.
TEST(AppendFailureTest, FullDiskAtEveryFillPoint) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  constexpr int kPages = 16;
  constexpr int kRegistrations = 30;  // outputs of some 10 pages
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  for (const Program& program : kProgramsAppending) {
    for (const std::string& end : kEnds) {
      const auto full = FullRun(program, end, kRegistrations);
      ScratchDir inputs;
      RunOptions options = LayInputs(inputs, program, kRegistrations);
      // The appended files take a page each.
      const int free_pages = kPages - int(program.appended.size());
      for (int filled = 0; filled < free_pages; ++filled) {
        SCOPED_TRACE(std::string(program.name) + ", " + std::to_string(filled) +
                     " pages filled" +
                     (end.size() > kEarlier.size() ? ", Ctrl-Z end" : ""));
        ScratchDir disk;
        ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", 0,
                          ("size=" + std::to_string(kPages * 4096)).c_str()),
                  0);
        struct Unmount {
          const std::string& path;
          ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
        } unmount{disk.path()};
        for (const char* name :
             {"wgssup.txt", "board.inf", "letter.txt", "letter2.txt"}) {
          if (inputs.Exists(name)) {
            ASSERT_EQ(::symlink(inputs.PathOf(name).c_str(),
                                disk.PathOf(name).c_str()),
                      0);
          }
        }
        for (const char* name : program.appended) disk.WriteFile(name, end);
        if (filled > 0) {
          disk.WriteFile("filler", std::string(size_t(filled) * 4096, 'F'));
        }
        RunResult result = RunProgram(program.name, disk.path(), options);
        if (result.status == 0) {
          for (const char* name : program.appended) {
            EXPECT_EQ(disk.ReadFile(name), full.at(name)) << name;
          }
          continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.starts_with("\r\nDisk full in ")) << result.out;
        for (const char* name : program.appended) {
          SCOPED_TRACE(name);
          ExpectBeforeOrWholeLines(end, full.at(name), disk.ReadFile(name));
        }
      }
    }
  }
}

}  // namespace
}  // namespace bbs::e2e
