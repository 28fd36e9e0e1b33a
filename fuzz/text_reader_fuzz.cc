// The line and item readers on arbitrary text: each input is a text file,
// read with lines and items in an order the input also chooses, to its end.
// A read either delivers a value or fails with the library's message.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "common/failure.h"
#include "common/file_table.h"
#include "testing/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bbs::ScratchDir dir;
  FuzzedDataProvider input(data, size);
  std::string order = input.ConsumeBytesAsString(8);
  std::string text = input.ConsumeRemainingBytesAsString();
  dir.WriteFile("in.txt", text);
  bbs::FileTable files;
  bbs::TextReader& reader = files.OpenForReading("in.txt");
  size_t delivered = 0;
  try {
    for (size_t i = 0; reader.MoreData(); ++i) {
      bool line = order.empty() || (order[i % order.size()] & 1);
      std::string value = line ? reader.ReadLine() : reader.ReadItem();
      delivered += value.size();
      // Nothing is delivered that the file does not hold.
      if (delivered > text.size()) std::abort();
      if (value.find('\0') != std::string::npos) std::abort();
      if (value.find('\x1a') != std::string::npos) std::abort();
    }
  } catch (const bbs::Failure& failure) {
    if (failure.message != bbs::msg::kInputPastEnd) std::abort();
  }
  files.CloseAll();
  return 0;
}
