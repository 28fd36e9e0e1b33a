// Runs every case under tests/cases/PROGRAM/CASE/: the files of in/ are laid
// out in a scratch directory (NAME.csv made into the record file NAME, see
// bbsrec/record_csv.h; NAME.bytes into NAME, see testing/source_text.h),
// PROGRAM runs there, and what it left is compared
// byte for byte with expected/:
//
//   expected/NAME.bytes   NAME must hold exactly these bytes
//   expected/NAME.absent  NAME must not exist
//   expected/stdout.bytes standard output (else it must be empty)
//   expected/status       the exit status (else 0)
//
// Every input file that expected/ does not name must be left unchanged.
// CASE/clock holds the clock reading for the run (else 1996-03-05
// 10:11:12.34); CASE/env holds NAME=VALUE lines, @SCRATCH@ standing for the
// scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bbsrec/record_csv.h"
#include "testing/same_bytes.h"
#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::string program;
  std::string name;
  fs::path dir;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.program << "/" << c.name;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  fs::path root = SourcePath("tests/cases");
  for (const auto& program : fs::directory_iterator(root)) {
    if (!program.is_directory()) continue;
    for (const auto& dir : fs::directory_iterator(program.path())) {
      if (!dir.is_directory()) continue;
      cases.push_back({program.path().filename().string(),
                       dir.path().filename().string(), dir.path()});
    }
  }
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
    return std::tie(a.program, a.name) < std::tie(b.program, b.name);
  });
  return cases;
}

void Spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The record file `name` that a sheet stands for; its name tells its kind.
std::string RecordsOfSheet(const std::string& name, std::string_view sheet) {
  std::optional<RecordKind> kind = KindOfFileName(name);
  if (!kind) throw std::runtime_error("no record file is named " + name);
  return BuildFromCsv(sheet, *kind);
}

// A source file's name without its kind, and the bytes it stands for.
// `name` is the source's name relative to its directory.
std::pair<std::string, std::string> Made(const fs::path& source,
                                         std::string name) {
  std::string text = ReadWholeFile(source);
  auto strip = [&](std::string_view suffix) {
    if (!name.ends_with(suffix)) return false;
    name.resize(name.size() - suffix.size());
    return true;
  };
  if (strip(".csv")) return {name, RecordsOfSheet(name, text)};
  if (strip(".bytes")) return {name, Bytes(text)};
  return {name, text};
}

// Lays out in/ under `scratch`; returns each file's bytes by relative name.
std::map<std::string, std::string> LayOut(const fs::path& in,
                                          const fs::path& scratch) {
  std::map<std::string, std::string> inputs;
  if (!fs::exists(in)) return inputs;
  for (const auto& entry : fs::recursive_directory_iterator(in)) {
    fs::path relative = fs::relative(entry.path(), in);
    if (entry.is_directory()) {
      fs::create_directories(scratch / relative);
      continue;
    }
    auto [name, bytes] = Made(entry.path(), relative.string());
    Spill(scratch / name, bytes);
    inputs[name] = bytes;
  }
  return inputs;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

RunOptions OptionsFor(const Case& c, const std::string& scratch) {
  RunOptions options;
  if (fs::exists(c.dir / "clock"))
    options.clock = Trimmed(ReadWholeFile(c.dir / "clock"));
  if (fs::exists(c.dir / "env")) {
    std::istringstream lines(ReadWholeFile(c.dir / "env"));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      for (size_t at; (at = line.find("@SCRATCH@")) != std::string::npos;) {
        line.replace(at, 9, scratch);
      }
      options.env.push_back(line);
    }
  }
  return options;
}

class CaseTest : public testing::TestWithParam<Case> {};

TEST_P(CaseTest, LeavesExactlyTheExpectedFiles) {
  const Case& c = GetParam();
  ScratchDir scratch;
  std::map<std::string, std::string> inputs =
      LayOut(c.dir / "in", scratch.path());
  RunResult result =
      RunProgram(c.program, scratch.path(), OptionsFor(c, scratch.path()));

  fs::path expected = c.dir / "expected";
  std::string out;
  int status = 0;
  if (fs::exists(expected / "stdout.bytes")) {
    out = Bytes(ReadWholeFile(expected / "stdout.bytes"));
  }
  if (fs::exists(expected / "status")) {
    status = std::stoi(ReadWholeFile(expected / "status"));
  }
  EXPECT_SAME_BYTES(result.out, out) << "standard output";
  EXPECT_EQ(result.status, status);
  EXPECT_SAME_BYTES(result.err, "");

  if (fs::exists(expected)) {
    for (const auto& entry : fs::recursive_directory_iterator(expected)) {
      if (entry.is_directory()) continue;
      std::string name = fs::relative(entry.path(), expected).string();
      if (name == "stdout.bytes" || name == "status") continue;
      if (name.ends_with(".absent")) {
        name.resize(name.size() - 7);
        EXPECT_FALSE(fs::exists(scratch.PathOf(name))) << name;
        inputs.erase(name);
        continue;
      }
      auto [file, bytes] = Made(entry.path(), name);
      ASSERT_TRUE(fs::exists(scratch.PathOf(file))) << file;
      EXPECT_SAME_BYTES(scratch.ReadFile(file), bytes) << file;
      inputs.erase(file);
    }
  }
  for (const auto& [name, bytes] : inputs) {
    EXPECT_SAME_BYTES(scratch.ReadFile(name), bytes)
        << name << " is an input and must not change";
  }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.program + "_" + info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTest, testing::ValuesIn(AllCases()),
                         CaseName);

}  // namespace
}  // namespace bbs::e2e
