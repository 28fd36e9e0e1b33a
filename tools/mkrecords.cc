// mkrecords: makes a binary file from its readable source.
//
//   mkrecords new-user SOURCE OUTPUT   records of the new-user file
//   mkrecords user-id SOURCE OUTPUT    records of a user-ID file
//   mkrecords bytes SOURCE OUTPUT      any file, CR LF line ends
//
// tools/source_text.h describes the sources.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "common/new_user_record.h"
#include "common/user_id_record.h"
#include "tools/source_text.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mkrecords new-user|user-id|bytes SOURCE OUTPUT\n";
    return 2;
  }
  std::string_view kind = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "mkrecords: cannot read " << argv[2] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string bytes;
  try {
    if (kind == "new-user") {
      bytes = bbs::DecodeRecords(text.str(), bbs::NewUserRecord::kRecordLength,
                                 bbs::NewUserRecord::kFields);
    } else if (kind == "user-id") {
      bytes = bbs::DecodeRecords(text.str(), bbs::UserIdRecord::kRecordLength,
                                 bbs::UserIdRecord::kFields);
    } else if (kind == "bytes") {
      bytes = bbs::DecodeBytes(text.str());
    } else {
      std::cerr << "mkrecords: unknown kind " << kind << "\n";
      return 2;
    }
  } catch (const bbs::SourceError& e) {
    std::cerr << "mkrecords: " << argv[2] << ": " << e.what() << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    std::cerr << "mkrecords: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
