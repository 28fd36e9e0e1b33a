#include "tests/board.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "testing/same_bytes.h"
#include "tests/board_records.h"

namespace bbs::e2e {
namespace {

// A letter text of `lines` lines.
std::string LetterText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "Line " + std::to_string(i) +
            " of the letter, long enough to fill the page.\r\n";
  }
  return text;
}

// The bytes of input `path` of `program` on a board of `size`. A large
// board's registrations share their phone4 and street with every user of
// kind "NEW", and its users of "userid.dup" with every user of
// "userid.dta", so that the reports come to megabytes.
std::string InputOf(std::string_view program, std::string_view path,
                    Size size) {
  const bool large = size == Size::kLarge;
  if (program == "signups" || program == "replies") {
    return Registrations(large ? 50000 : 3);
  }
  if (program == "dupfinder") {
    if (path == "bbssup.txt") return Registrations(large ? 100 : 3);
    return large ? Users(1000, "NEW") : Users(20, "OLD");
  }
  if (program == "crosscheck") {
    if (path == "userid.dup") return Users(large ? 50 : 3, "DUP");
    return large ? Users(1000, "DUP") : Users(4, "OLD");
  }
  if (path == "board.inf")
    return "THE TEST BOARD\r\nBOX 1\r\nTOWN\r\nSYSOP\r\n";
  if (path == "letter.txt") {
    return large ? LetterText(20)
                 : "Your account is ready.\r\nRead the rules.\r\n";
  }
  if (path == "letter2.txt") return "See you online.\r\n";
  return Registrations(large ? 10000 : 2);
}

}  // namespace

std::vector<std::string> ProgramNames(bool watching_keys) {
  std::vector<std::string> names;
  for (const Program& program : Programs()) {
    if (watching_keys && !program.watches_keys) continue;
    names.emplace_back(program.name);
  }
  return names;
}

Board::Board(std::string_view program, Size size)
    : program_(ProgramNamed(program)) {
  options.env.push_back("DOS_DRIVE_C=" + dir_.PathOf(kDriveC));
  for (std::string_view path : program_.inputs) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
      std::filesystem::create_directories(dir_.PathOf(parent.string()));
    }
    std::string bytes = InputOf(program, path, size);
    dir_.WriteFile(path, bytes);
    inputs_[std::string(path)] = std::move(bytes);
  }
  for (const Output& output : program_.outputs) {
    dir_.WriteFile(output.name, kOldReport);
  }
}

RunResult Board::Run() const {
  return RunProgram(program_.name, dir_.path(), options);
}

Files Board::Outputs() const {
  Files files;
  for (const Output& output : program_.outputs) {
    files[std::string(output.name)] =
        dir_.Exists(output.name) ? dir_.ReadFile(output.name) : "";
  }
  return files;
}

Files Board::AllFiles() const {
  Files files = Outputs();
  for (const auto& [path, bytes] : inputs_) {
    struct stat st;
    bool file =
        ::stat(dir_.PathOf(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    files[path] = file ? dir_.ReadFile(path) : "(no file)";
  }
  return files;
}

void Board::RemoveOutputs() const {
  for (const Output& output : program_.outputs) {
    ::unlink(dir_.PathOf(output.name).c_str());
  }
}

void Board::ExpectInputsUnchanged(std::string_view except) const {
  for (const auto& [path, bytes] : inputs_) {
    if (path == except) continue;
    EXPECT_SAME_BYTES(dir_.ReadFile(path), bytes) << path << " changed";
  }
}

const Files& FullOutputs(std::string_view program, Size size) {
  static std::map<std::pair<std::string, Size>, Files> runs;
  auto key = std::make_pair(std::string(program), size);
  auto found = runs.find(key);
  if (found != runs.end()) return found->second;
  Board board(program, size);
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0) << program << ": " << result.out;
  EXPECT_EQ(result.out, "");
  return runs[key] = board.Outputs();
}

void ExpectFullOutputs(const Board& board, const Files& full) {
  for (const auto& [name, bytes] : board.Outputs()) {
    EXPECT_SAME_BYTES(bytes, full.at(name)) << name;
  }
}

bool ExpectWholeLinePrefixes(const Board& board, const Files& full,
                             RunState state) {
  return ExpectWholeLinePrefixes(board.program(), board.Outputs(), full, state);
}

namespace {

// The lines of `text` after `skip`, each without its line end.
std::vector<std::string> LinesAfter(std::string_view text,
                                    std::string_view skip) {
  if (text.starts_with(skip)) text.remove_prefix(skip.size());
  std::vector<std::string> lines;
  for (size_t end; (end = text.find("\r\n")) != std::string_view::npos;) {
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

// welcomer's letters after any end of a run: what the file held, then
// whole letters alone (each ends with its form-feed line), and every
// password they announce is on the same line of the run's part of the
// password list, so no letter announces a password the list lacks.
void ExpectListedWholeLetters(const Files& outputs) {
  const std::string& letters = outputs.at("usrltr.txt");
  std::string_view run(letters);
  if (run.starts_with(kOldReport)) run.remove_prefix(kOldReport.size());
  EXPECT_TRUE(run.empty() || run.ends_with("\f\r\n"))
      << "usrltr.txt ends inside a letter, after " << letters.size()
      << " bytes";
  constexpr std::string_view kAnnounce = "YOUR NEW PASSWORD WILL BE: ";
  std::vector<std::string> announced;
  for (const std::string& line : LinesAfter(run, "")) {
    size_t at = line.find(kAnnounce);
    if (at != std::string::npos) {
      announced.push_back(line.substr(at + kAnnounce.size()));
    }
  }
  std::vector<std::string> listed =
      LinesAfter(outputs.at("password.dat"), kOldReport);
  // The head of the list: its title, a blank line and the column heads.
  listed.erase(listed.begin(),
               listed.begin() + std::min<size_t>(3, listed.size()));
  ASSERT_LE(announced.size(), listed.size())
      << "letters announce passwords that password.dat lacks";
  for (size_t i = 0; i < announced.size(); ++i) {
    EXPECT_EQ(announced[i],
              listed[i].substr(std::min<size_t>(42, listed[i].size())))
        << "letter " << i + 1;
  }
}

}  // namespace

bool ExpectWholeLinePrefixes(const Program& program, const Files& outputs,
                             const Files& full, RunState state) {
  if (program.name == "welcomer" && state == RunState::kEnded) {
    ExpectListedWholeLetters(outputs);
  }
  bool short_of_full = false;
  for (const Output& output : program.outputs) {
    SCOPED_TRACE(output.name);
    const std::string& now = outputs.at(std::string(output.name));
    const std::string& whole = full.at(std::string(output.name));
    if (now != whole) short_of_full = true;
    if (now == kOldReport) continue;
    EXPECT_TRUE(now.empty() || now.ends_with("\r\n"))
        << "ends inside a line after " << now.size() << " bytes";
    EXPECT_SAME_BYTES(now, std::string_view(whole).substr(0, now.size()))
        << "not a beginning of the uninterrupted run's output";
    // What an appended file held before the run stays.
    if (output.appends && whole.starts_with(kOldReport)) {
      EXPECT_TRUE(now.starts_with(kOldReport));
    }
  }
  return short_of_full;
}

std::string Message(std::string_view program, std::string_view text,
                    std::string_view place) {
  return "\r\n" + std::string(text) + " in " + std::string(program) + " " +
         std::string(place) + "\r\n";
}

}  // namespace bbs::e2e
