// The report writer's column counting: a sequence of writes, zone advances,
// line ends and column stops that the input chooses, checked against a
// model of the column count, and the file checked against the bytes the
// model says were written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "common/file_table.h"
#include "testing/scratch_dir.h"

namespace {

struct Model {
  std::string bytes;
  unsigned column = 0;  // modulo 256

  void Put(char c) {
    bytes += c;
    if (c == '\r') {
      column = 0;
    } else if (static_cast<unsigned char>(c) >= 32) {
      column = (column + 1) % 256;
    }
  }
  void Put(const std::string& item) {
    for (char c : item) Put(c);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bbs::ScratchDir dir;
  FuzzedDataProvider input(data, size);
  bbs::FileTable files;
  bbs::ReportWriter& report = files.OpenForWriting("out.rpt");
  Model model;
  while (input.remaining_bytes() > 0) {
    int op = input.ConsumeIntegralInRange(0, 3);
    std::string item = op == 3 ? "" : input.ConsumeRandomLengthString(300);
    switch (op) {
      case 0:
        report.Write(item);
        model.Put(item);
        break;
      case 1:
        report.Zone(item);
        model.Put(item);
        for (int n = 14 - int(model.column % 14); n > 0; --n) model.Put(' ');
        break;
      case 2:
        report.Line(item);
        model.Put(item);
        model.Put("\r\n");
        break;
      default: {
        int c = input.ConsumeIntegralInRange(-5, 260);
        report.ColumnStop(c);
        int target = c < 1 ? 0 : c - 1;
        if (int(model.column) > target) model.Put("\r\n");
        for (int n = target - int(model.column); n > 0; --n) model.Put(' ');
        break;
      }
    }
    if (unsigned(report.column()) != model.column) std::abort();
  }
  files.CloseAll();
  if (dir.ReadFile("out.rpt") != model.bytes) std::abort();
  return 0;
}
