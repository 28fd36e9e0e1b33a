// Who may read what a run writes. welcomer's password list and letters are
// never handed to a symbolic link or to another user's file planted at
// their names in a shared board directory: the run stops with "Permission
// denied" before any password is made. Reports, which hold addresses,
// phones and birthdays, are created readable by the group at most.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testing/scratch_dir.h"
#include "tests/board_records.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

const char* const kSecrets[] = {"password.dat", "usrltr.txt"};

// A board for welcomer with one registration, drive C: in `dir`.
RunOptions WelcomerBoard(const ScratchDir& dir) {
  ::mkdir(dir.PathOf("zara6").c_str(), 0755);
  dir.WriteFile("zara6/bbssup.txt",
                NewUserRecords("lead_a,user_id\n1,JOHN SMITH\n"));
  dir.WriteFile("board.inf", "Board\r\nLine 2\r\nLine 3\r\nSysop\r\n");
  dir.WriteFile("letter.txt", "Welcome.\r\n");
  dir.WriteFile("letter2.txt", "Bye.\r\n");
  RunOptions options;
  options.env.push_back("DOS_DRIVE_C=" + dir.path());
  return options;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string Refusal(const char* name, const char* why) {
  return std::string("\r\nPermission denied in welcomer opening ") + name +
         ", " + why + "\r\n";
}

// `plant` runs in a child process as `nobody` when `as_nobody`.
bool Plant(bool as_nobody, const std::function<bool()>& plant) {
  if (!as_nobody) return plant();
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(BecomeNobody() && plant() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another user of a board directory that all may write to plants a link
// to her own file, or a file of her own, at one of the names; the run
// refuses it and writes nothing anywhere. Without root the link is
// planted by the run's own user, which is refused all the same.
TEST(SecretFilesTest, PlantedLinkOrForeignFileIsRefused) {
  const bool root = ::geteuid() == 0;
  for (const char* secret : kSecrets) {
    for (bool link : {true, false}) {
      SCOPED_TRACE(std::string(secret) + (link ? " as a link" : " foreign"));
      if (!link && !root) continue;  // a foreign file needs a second user
      ScratchDir dir;
      RunOptions options = WelcomerBoard(dir);
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
      const std::string name = dir.PathOf(secret);
      const std::string trap = dir.PathOf("trap");
      ASSERT_TRUE(Plant(root, [&] {
        if (!link) {
          dir.WriteFile(secret, "hers\r\n");
          return ::chmod(name.c_str(), 0666) == 0;
        }
        dir.WriteFile("trap", "hers\r\n");
        return ::chmod(trap.c_str(), 0666) == 0 &&
               ::symlink(trap.c_str(), name.c_str()) == 0;
      }));
      RunResult result = RunProgram("welcomer", dir.path(), options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, Refusal(secret, link ? "which is a symbolic link"
                                                 : "which another user owns"));
      EXPECT_EQ(dir.ReadFile(link ? "trap" : secret), "hers\r\n");
      EXPECT_EQ(ModeOf(link ? trap : name), 0666u);
      // The password list is opened first; no password reached it.
      if (std::string(secret) == "usrltr.txt") {
        EXPECT_EQ(dir.ReadFile("password.dat"), "");
      } else {
        EXPECT_FALSE(dir.Exists("usrltr.txt"));
      }
    }
  }
}

// The run's own secrets: created 0600 whatever the umask, and narrowed to
// 0600 when wider; a read-only one is not appended to.
TEST(SecretFilesTest, OwnSecretsAreForTheOwnerAlone) {
  struct Case {
    int before;  // -1: missing
    mode_t after;
    int status;
  };
  const Case cases[] = {
      {-1, 0600, 0},   {0644, 0600, 0}, {0666, 0600, 0},
      {0600, 0600, 0}, {0700, 0600, 0}, {0400, 0400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ScratchDir dir;
    RunOptions options = WelcomerBoard(dir);
    options.in_child = [] {
      ::umask(0);
      return true;
    };
    for (const char* secret : kSecrets) {
      if (c.before < 0) continue;
      dir.WriteFile(secret, "earlier run\r\n");
      ASSERT_EQ(::chmod(dir.PathOf(secret).c_str(), mode_t(c.before)), 0);
    }
    RunResult result = RunProgram("welcomer", dir.path(), options);
    if (c.status == 1 && ::geteuid() == 0) continue;  // root writes anyway
    EXPECT_EQ(result.status, c.status) << result.out;
    for (const char* secret : kSecrets) {
      EXPECT_EQ(ModeOf(dir.PathOf(secret)), c.after) << secret;
    }
    if (c.status == 0) {
      EXPECT_NE(dir.ReadFile("password.dat").find("JOHN SMITH"),
                std::string::npos);
    }
  }
}

// A report is created 0640 at most, whatever the umask grants beyond it;
// a narrower umask narrows it further.
TEST(ReportModeTest, NewReportsAreForTheOwnerAndGroup) {
  struct Report {
    const char* program;
    const char* name;
  };
  const Report reports[] = {{"signups", "newusr.rpt"},
                            {"dupfinder", "possdup.rpt"},
                            {"crosscheck", "cuposdup.rpt"},
                            {"replies", "replies.rpt"}};
  for (const Report& r : reports) {
    for (mode_t umask : {mode_t(0), mode_t(022), mode_t(077)}) {
      SCOPED_TRACE(std::string(r.name) + " under umask " +
                   std::to_string(umask));
      ScratchDir dir;
      RunOptions options;
      options.in_child = [umask] {
        ::umask(umask);
        return true;
      };
      RunResult result = RunProgram(r.program, dir.path(), options);
      ASSERT_EQ(result.status, 0) << result.out;
      EXPECT_EQ(ModeOf(dir.PathOf(r.name)), 0640u & ~umask);
    }
  }
}

}  // namespace
}  // namespace bbs::e2e
