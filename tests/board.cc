#include "tests/board.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/new_user_record.h"
#include "common/user_id_record.h"
#include "tests/board_records.h"

namespace bbs::e2e {
namespace {

constexpr char kDriveC[] = "drive-c";
constexpr char kWelcomerInput[] = "drive-c/zara6/bbssup.txt";

std::vector<std::pair<std::string, std::string>> InputsOf(
    std::string_view program, Size size) {
  bool large = size == Size::kLarge;
  if (program == "signups") {
    return {{"bbssup.txt", Registrations(large ? 50000 : 3)}};
  }
  if (program == "replies") {
    return {{"wgssup.txt", Registrations(large ? 50000 : 3)}};
  }
  if (program == "dupfinder") {
    return {{"bbssup.txt", Registrations(large ? 100 : 3)},
            {"userid.dta", Users(large ? 10000 : 20, "OLD")}};
  }
  if (program == "crosscheck") {
    return {{"userid.dup", Users(large ? 100 : 3, "DUP")},
            {"userid.dta", Users(large ? 10000 : 4, "OLD")}};
  }
  return {{kWelcomerInput, Registrations(large ? 10000 : 2)},
          {"board.inf", "THE TEST BOARD\r\nBOX 1\r\nTOWN\r\nSYSOP\r\n"},
          {"letter.txt", "Your account is ready.\r\nRead the rules.\r\n"},
          {"letter2.txt", "See you online.\r\n"}};
}

}  // namespace

std::vector<Output> OutputsOf(std::string_view program) {
  if (program == "signups") return {{"newusr.rpt", false}};
  if (program == "dupfinder") return {{"possdup.rpt", false}};
  if (program == "crosscheck") return {{"cuposdup.rpt", false}};
  if (program == "replies") return {{"replies.rpt", true}};
  return {{"password.dat", true}, {"usrltr.txt", true}};
}

Board::Board(std::string_view program, Size size)
    : program_(program),
      inputs_(InputsOf(program, size)),
      outputs_(OutputsOf(program)) {
  if (program == "welcomer") {
    ::mkdir(dir_.PathOf(kDriveC).c_str(), 0777);
    ::mkdir(dir_.PathOf("drive-c/zara6").c_str(), 0777);
    options.env.push_back("DOS_DRIVE_C=" + dir_.PathOf(kDriveC));
  }
  for (const auto& [path, bytes] : inputs_) dir_.WriteFile(path, bytes);
  for (const Output& output : outputs_) dir_.WriteFile(output.name, kOldReport);
}

std::vector<std::string> Board::InputPaths() const {
  std::vector<std::string> paths;
  for (const auto& input : inputs_) paths.push_back(input.first);
  return paths;
}

std::map<std::string, std::string> Board::Outputs() const {
  std::map<std::string, std::string> files;
  for (const Output& output : outputs_) {
    files[output.name] =
        dir_.Exists(output.name) ? dir_.ReadFile(output.name) : "";
  }
  return files;
}

std::map<std::string, std::string> Board::Files() const {
  std::map<std::string, std::string> files = Outputs();
  for (const auto& input : inputs_) {
    struct stat st;
    bool file = ::stat(dir_.PathOf(input.first).c_str(), &st) == 0 &&
                S_ISREG(st.st_mode);
    files[input.first] = file ? dir_.ReadFile(input.first) : "(no file)";
  }
  return files;
}

void Board::RemoveOutputs() const {
  for (const Output& output : outputs_) {
    ::unlink(dir_.PathOf(output.name).c_str());
  }
}

void Board::ExpectInputsUnchanged(std::string_view except) const {
  for (const auto& [path, bytes] : inputs_) {
    if (path == except) continue;
    EXPECT_TRUE(dir_.ReadFile(path) == bytes) << path << " changed";
  }
}

const std::map<std::string, std::string>& FullOutputs(std::string_view program,
                                                      Size size) {
  static std::map<std::pair<std::string, Size>,
                  std::map<std::string, std::string>>
      runs;
  auto key = std::make_pair(std::string(program), size);
  auto found = runs.find(key);
  if (found != runs.end()) return found->second;
  Board board(program, size);
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0) << program << ": " << result.out;
  EXPECT_EQ(result.out, "");
  return runs[key] = board.Outputs();
}

void ExpectWholeLinePrefixes(const Board& board,
                             const std::map<std::string, std::string>& full) {
  std::map<std::string, std::string> outputs = board.Outputs();
  for (const Output& output : board.outputs()) {
    SCOPED_TRACE(output.name);
    const std::string& now = outputs[output.name];
    const std::string& whole = full.at(output.name);
    if (now == kOldReport) continue;
    EXPECT_TRUE(now.empty() || now.ends_with("\r\n"))
        << "ends inside a line after " << now.size() << " bytes";
    EXPECT_TRUE(whole.starts_with(now))
        << now.size() << " bytes are not a prefix of the full output";
    // What an appended file held before the run stays.
    if (output.appends && whole.starts_with(kOldReport)) {
      EXPECT_TRUE(now.starts_with(kOldReport));
    }
  }
}

long long BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

bool AwaitBytesRead(pid_t pid, long long bytes, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.001) {
    long long read = BytesRead(pid);
    if (read < 0) return false;
    if (read >= bytes) return true;
    ::usleep(1000);
  }
  return false;
}

}  // namespace bbs::e2e
