// A whole run of one program (BBS_FUZZ_PROGRAM) on input files made of the
// fuzzer's bytes: each input file gets a piece of the input, the outputs
// start from an earlier run's line. Whatever the files hold, the run ends
// with exit status 0 or 1 and never changes an input.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "testing/scratch_dir.h"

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

namespace {

std::vector<std::string> InputsOf(std::string_view program) {
  if (program == "signups") return {"bbssup.txt"};
  if (program == "replies") return {"wgssup.txt"};
  if (program == "dupfinder") return {"bbssup.txt", "userid.dta"};
  if (program == "crosscheck") return {"userid.dta", "userid.dup"};
  return {"drive-c/zara6/bbssup.txt", "board.inf", "letter.txt", "letter2.txt"};
}

std::vector<std::string> OutputsOf(std::string_view program) {
  if (program == "signups") return {"newusr.rpt"};
  if (program == "replies") return {"replies.rpt"};
  if (program == "dupfinder") return {"possdup.rpt"};
  if (program == "crosscheck") return {"cuposdup.rpt"};
  return {"password.dat", "usrltr.txt"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bbs::ScratchDir dir;
  static bool prepared = [] {
    ::mkdir(dir.PathOf("drive-c").c_str(), 0777);
    ::mkdir(dir.PathOf("drive-c/zara6").c_str(), 0777);
    ::setenv("DOS_DRIVE_C", dir.PathOf("drive-c").c_str(), 1);
    return true;
  }();
  (void)prepared;
  FuzzedDataProvider input(data, size);
  const std::vector<std::string> names = InputsOf(BBS_FUZZ_PROGRAM);
  std::vector<std::string> contents;
  for (size_t i = 0; i < names.size(); ++i) {
    contents.push_back(i + 1 == names.size()
                           ? input.ConsumeRemainingBytesAsString()
                           : input.ConsumeRandomLengthString(size));
    dir.WriteFile(names[i], contents.back());
  }
  for (const std::string& output : OutputsOf(BBS_FUZZ_PROGRAM)) {
    dir.WriteFile(output, "A LINE FROM AN EARLIER RUN\r\n");
  }
  int status = RunTheProgram();
  if (status != 0 && status != 1) std::abort();
  for (size_t i = 0; i < names.size(); ++i) {
    if (dir.ReadFile(names[i]) != contents[i]) std::abort();
  }
  return 0;
}
