// A whole run of one program (BBS_FUZZ_PROGRAM) on input files made of the
// fuzzer's bytes: each input file of the board (tests/board.h) gets a piece
// of the input, the outputs start from an earlier run's line. Whatever the
// files hold, the run ends with exit status 0 or 1 and never changes an
// input.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/board.h"

// The program's main(), renamed at its compilation; whether it takes the
// command line or not, the one it has is called.
int bbs_fuzz_program_main() __attribute__((weak));
int bbs_fuzz_program_main(int argc, char** argv) __attribute__((weak));

namespace {

int RunTheProgram() {
  auto without = static_cast<int (*)()>(bbs_fuzz_program_main);
  if (without != nullptr) return without();
  char name[] = BBS_FUZZ_PROGRAM;
  char* argv[] = {name, nullptr};
  return static_cast<int (*)(int, char**)>(bbs_fuzz_program_main)(1, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bbs::e2e::kDriveC;
  static const bbs::e2e::Program& program =
      bbs::e2e::ProgramNamed(BBS_FUZZ_PROGRAM);
  static bbs::ScratchDir dir;
  static bool prepared = [] {
    for (std::string_view input : program.inputs) {
      std::filesystem::create_directories(
          std::filesystem::path(dir.PathOf(input)).parent_path());
    }
    ::setenv("DOS_DRIVE_C", dir.PathOf(kDriveC).c_str(), 1);
    return true;
  }();
  (void)prepared;
  FuzzedDataProvider input(data, size);
  std::vector<std::string> contents;
  for (size_t i = 0; i < program.inputs.size(); ++i) {
    contents.push_back(i + 1 == program.inputs.size()
                           ? input.ConsumeRemainingBytesAsString()
                           : input.ConsumeRandomLengthString(size));
    dir.WriteFile(program.inputs[i], contents.back());
  }
  for (const bbs::e2e::Output& output : program.outputs) {
    dir.WriteFile(output.name, bbs::e2e::kOldReport);
  }
  int status = RunTheProgram();
  if (status != 0 && status != 1) std::abort();
  for (size_t i = 0; i < program.inputs.size(); ++i) {
    if (dir.ReadFile(program.inputs[i]) != contents[i]) std::abort();
  }
  return 0;
}
