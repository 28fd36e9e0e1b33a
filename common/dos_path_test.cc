/*
 * Tests how HostPath maps drives and matches names, mostly in directories made for the test. Each
 * test walks a table of names and expected results, where a refusal appears as its message in
 * angle brackets. ScopedEnv sets the drive variables and puts them back when it goes out of scope,
 * so the drives of one test do not reach the next.
 */
#include "common/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/failure.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// Sets (or, for nullptr, unsets) an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Held as a pointer, not a copy, so the name must outlive the guard; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Turns a thrown Failure into text such as "<Device unavailable>", so that one expected string in
// a table covers both outcomes.
std::string HostPathOrFailure(std::string_view name) {
  try {
    return HostPath(name, "test");
  } catch (const Failure& failure) {
    return "<" + failure.message + ">";
  }
}

// Only the directories are made, not the files: "C:\ZARA6\BBSSUP.TXT" therefore finds zara6 but
// keeps the capitals of the file name.
TEST(HostPathTest, DriveLettersMapToDirectories) {
  ScratchDir dir;
  std::string c = dir.PathOf("c");
  std::string d = dir.PathOf("d");
  std::filesystem::create_directories(c + "/zara6");
  std::filesystem::create_directories(d);
  ScopedEnv drive_c("DOS_DRIVE_C", c.c_str());
  ScopedEnv drive_d("DOS_DRIVE_D", d.c_str());
  ScopedEnv drive_e("DOS_DRIVE_E", nullptr);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"c:\\zara6\\bbssup.txt", c + "/zara6/bbssup.txt"},
      {"C:\\ZARA6\\BBSSUP.TXT", c + "/zara6/BBSSUP.TXT"},
      {"c:/zara6/bbssup.txt", c + "/zara6/bbssup.txt"},
      {"c:\\\\zara6\\", c + "/zara6"},
      {"c:bbssup.txt", c + "/bbssup.txt"},
      {"\\zara6\\bbssup.txt", c + "/zara6/bbssup.txt"},  // drive C: by default
      {"d:\\letter.txt", d + "/letter.txt"},
      {"e:\\letter.txt", "<Device unavailable>"},  // a drive with no directory
      {"zara6\\bbssup.txt", "zara6/bbssup.txt"},   // the current directory
      {"board.inf", "board.inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPathOrFailure(c.name), c.path) << c.name;
  }
}

TEST(HostPathTest, DriveCIsTheRootWhenUnset) {
  struct Case {
    const char* setting;  // of DOS_DRIVE_C
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {nullptr, "c:\\", "/"},
      {nullptr, "c:\\tmp", "/tmp"},
      {nullptr, "\\tmp", "/tmp"},
      {"", "c:\\tmp", "/tmp"},  // set but empty names no directory
  };
  for (const Case& c : cases) {
    // Made anew for each case, so the setting is undone before the next one applies.
    ScopedEnv drive_c("DOS_DRIVE_C", c.setting);
    EXPECT_EQ(HostPathOrFailure(c.name), c.path) << c.name;
  }
}

TEST(HostPathTest, EachComponentFoundIgnoringCase) {
  ScratchDir dir;
  std::string c = dir.PathOf("c");
  std::filesystem::create_directories(c + "/ZARA6/Sub");
  // No entry is spelled "twice" and two match it, while "both" exists exactly beside "BOTH"; this
  // needs a file system that tells case apart.
  std::filesystem::create_directories(c + "/Twice");
  std::filesystem::create_directories(c + "/TWICE");
  std::filesystem::create_directories(c + "/both");
  std::filesystem::create_directories(c + "/BOTH");
  dir.WriteFile("c/ZARA6/BbsSup.Txt", "");
  ScopedEnv drive_c("DOS_DRIVE_C", c.c_str());
  struct Case {
    const char* what;
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"directory and file", "c:\\zara6\\bbssup.txt", c + "/ZARA6/BbsSup.Txt"},
      {"two directories", "c:\\zara6\\SUB", c + "/ZARA6/Sub"},
      {"a missing file keeps its spelling", "c:\\zara6\\new.txt",
       c + "/ZARA6/new.txt"},
      {"a missing directory keeps its spelling", "c:\\nodir\\x.txt",
       c + "/nodir/x.txt"},
      {"two matches: the name as given", "c:\\twice", c + "/twice"},
      {"the exact name first", "c:\\both", c + "/both"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPathOrFailure(c.name), c.path) << c.what;
  }
}

}  // namespace
}  // namespace bbs
