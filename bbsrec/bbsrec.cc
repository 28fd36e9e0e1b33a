// bbsrec: shows a record file of the board as CSV, and makes a record file
// from CSV, byte for byte (record_csv.h describes the sheet).
//
//   bbsrec dump [--kind KIND] [--raw] FILE     the sheet on standard output
//   bbsrec build [--kind KIND] [--raw] [--force] CSV FILE
//
// A sheet is UTF-8, the board's code page 437 bytes as their characters;
// --raw keeps the bytes themselves instead.
//
// It never writes to a file it reads, and never replaces a file unless told
// to: a new FILE appears whole or not at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bbsrec/record_csv.h"
#include "bbsrec/whole_file.h"
#include "common/arguments.h"
#include "common/failure.h"

namespace bbs {
namespace {

namespace fs = std::filesystem;

// A raw string, so that \xHH stays as typed instead of being taken for an escape of the language.
constexpr std::string_view kHelp =
    R"(Usage: bbsrec dump [--kind KIND] [--raw] FILE
       bbsrec build [--kind KIND] [--raw] [--force] CSV FILE

dump shows the new-user or user-ID record file FILE as CSV on standard
output: a header row of field names, then one row a record with its
number, length and mark (end-of-data, partial). The board's files are
code page 437 (DOS); the sheet is UTF-8, each byte as its character,
control bytes as \xHH. A summary goes to standard error.
build makes FILE from the sheet CSV ('-' for standard input), byte for
byte, each character back to its byte; it refuses a character that
code page 437 has no byte for, and does not replace an existing FILE
without --force.
--raw: the sheet holds bytes, not characters; dump writes every byte
that is not printable ASCII as \xHH, build takes the sheet's bytes as
they are.

The kind comes from the file's name (bbssup.txt, wgssup.txt: new-user;
userid.dta, userid.dup: user-id; any case), else from --kind new-user or
--kind user-id.

Exit status: 0 done; 1 a file could not be read or written, or the sheet
is malformed (nothing is written then); 2 a bad command line.
Manual: man bbsrec
)";

// A failure of the tool is a Failure (common/failure.h) whose message is
// shown as it is; one of the command line has the hint to --help as its
// place, and exit status 2.
constexpr std::string_view kTryHelp = "(try 'bbsrec --help')";

// Main knows a command-line failure by its place alone: it compares the place with kTryHelp, and
// only a match exits with kExitUsage. A failure raised with other text there exits with 1.
[[noreturn]] void UsageError(std::string message) {
  Fail(message, std::string(kTryHelp));
}

// Reads errno as it stands, so it belongs directly behind the call that failed, before another
// call can change it.
std::string Reason() { return std::strerror(errno); }

// Holds the whole input in memory. The name "-" means standard input for either command; a file
// really called that needs a path such as ./- instead.
std::string ReadAll(const std::string& path) {
  if (path == "-") {
    std::ostringstream all;
    // Inserting a buffer that yields nothing sets the fail bit of `all`, which is not tested, so
    // empty input comes back as an empty string and not as an error.
    all << std::cin.rdbuf();
    if (std::cin.bad()) Fail("cannot read standard input", "");
    return all.str();
  }
  std::error_code ec;
  // Opening a directory may succeed and only reading it fail, so it is refused first with a clear
  // message. A path that cannot be examined gives false here and is left for the open to report.
  if (fs::is_directory(path, ec)) Fail(path + ": is a directory", "");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open " + path + ": " + Reason(), "");
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) Fail("cannot read " + path + ": " + Reason(), "");
  return all.str();
}

// The command line after Parse. `files` has the operands behind the verb in their order: FILE for
// dump, CSV then FILE for build. An empty `kind` leaves the choice to the file names in KindOf.
struct Command {
  std::string verb;
  std::optional<RecordKind> kind;
  bool force = false;
  CsvText text = CsvText::kCodePage437;
  std::vector<std::string> files;
};

// Options may stand before, between or behind the operands: "--raw dump F" and "dump F --raw" give
// the same Command. The first operand is the verb. Of several --kind options the last one counts,
// though each must name a kind.
Command Parse(int argc, char** argv) {
  Command command;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Everything behind "--" is an operand, so "dump -- --raw" reads a file named --raw. A second
    // "--" is an operand too.
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg == "--force") {
      command.force = true;
    } else if (!options_end && arg == "--raw") {
      command.text = CsvText::kRaw;
    } else if (!options_end &&
               (arg == "--kind" || arg.starts_with("--kind="))) {
      std::string_view value;
      if (arg == "--kind") {
        if (i + 1 == argc) UsageError("--kind needs new-user or user-id");
        // Takes the next argument whatever it looks like: "--kind --raw" is refused as a bad kind,
        // not read as two options.
        value = argv[++i];
      } else {
        // 7 is the length of "--kind=". Nothing behind it leaves an empty value, which names no
        // kind and is refused below.
        value = arg.substr(7);
      }
      command.kind = KindNamed(value);
      if (!command.kind) {
        UsageError("--kind is new-user or user-id, not '" + std::string(value) +
                   "'");
      }
    } else if (!options_end && arg.size() > 1 && arg.starts_with("-")) {
      // A lone "-" fails the size test above and becomes an operand, which ReadAll takes for
      // standard input.
      UsageError("unknown option '" + std::string(arg) + "'");
    } else if (command.verb.empty()) {
      command.verb = arg;
    } else {
      command.files.emplace_back(arg);
    }
  }
  // Checked only after the loop, because options and operands may still follow the verb, and
  // --force may come before it.
  if (command.verb == "dump") {
    if (command.files.size() != 1) UsageError("dump takes one FILE");
    if (command.force) UsageError("dump writes no file; --force is for build");
  } else if (command.verb == "build") {
    if (command.files.size() != 2) UsageError("build takes CSV and FILE");
  } else if (command.verb.empty()) {
    UsageError("dump or build?");
  } else {
    UsageError("unknown command '" + command.verb + "'");
  }
  return command;
}

// Tries --kind first, so it wins even over a name that is known, then the record file's name, then
// the sheet's. Dump has no sheet and passes "", which skips the last step.
RecordKind KindOf(const Command& command, const std::string& file,
                  const std::string& sheet) {
  if (command.kind) return *command.kind;
  if (auto kind = KindOfFileName(file)) return *kind;
  std::string_view stem = sheet;
  // "userid.dta.csv" becomes "userid.dta", a user-ID file, so a sheet named after its record file
  // needs no --kind. Only these two spellings of the ending are taken off.
  if (stem.ends_with(".csv") || stem.ends_with(".CSV")) {
    stem.remove_suffix(4);
    if (auto kind = KindOfFileName(stem)) return *kind;
  }
  UsageError("cannot tell from its name what " + file +
             " holds; give --kind new-user or --kind user-id");
}

void Dump(const Command& command) {
  const std::string& file = command.files[0];
  RecordKind kind = KindOf(command, file, "");
  struct stat in = {};
  struct stat out = {};
  // Guards a command such as "dump F >> F", which would append the sheet to the records. Only a
  // regular file counts as output here, since a terminal may rightly be both input and output.
  if (::stat(file.c_str(), &in) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
      S_ISREG(out.st_mode) && SameFile(in, out)) {
    Fail("standard output is " + file + " itself; not writing to it", "");
  }
  std::string bytes = ReadAll(file);
  DumpSummary summary;
  std::string csv = DumpCsv(bytes, kind, &summary, command.text);
  std::cout.write(csv.data(), std::streamsize(csv.size()));
  // Without the flush a full disk might show only at exit, after the state of the stream has been
  // tested and status 0 chosen.
  std::cout.flush();
  if (!std::cout) Fail("cannot write standard output: " + Reason(), "");
  std::string text = file + ": " + std::to_string(summary.records) + " " +
                     std::string(KindName(kind)) + " records of " +
                     std::to_string(RecordLength(kind)) + " bytes";
  if (summary.partial_length != 0) {
    text += ", the last one partial (" +
            std::to_string(summary.partial_length) + " bytes)";
  }
  if (kind == RecordKind::kNewUser) {
    // Record numbers start at 1, so 0 can stand for none found.
    text += summary.first_end_of_data != 0
                ? "; the first end-of-data record is number " +
                      std::to_string(summary.first_end_of_data)
                : "; no end-of-data record";
  }
  std::cerr << "bbsrec: " << text << "\n";
}

// The file's bytes are complete in memory before WriteWholeFile is called, so a malformed sheet
// leaves FILE as it was. The kind is settled before reading, so a missing --kind is reported
// without waiting for standard input.
void Build(const Command& command) {
  const std::string& sheet = command.files[0];
  const std::string& file = command.files[1];
  RecordKind kind = KindOf(command, file, sheet);
  struct stat in = {};
  struct stat out = {};
  // Standard input is examined by its descriptor, so "build - F < F" is caught as well. The test
  // holds with --force too. If FILE does not exist its stat fails, and there is nothing to
  // compare.
  bool same = sheet == "-" ? ::fstat(STDIN_FILENO, &in) == 0
                           : ::stat(sheet.c_str(), &in) == 0;
  if (same && ::stat(file.c_str(), &out) == 0 && SameFile(in, out)) {
    Fail(file + " is the sheet being read; not writing to it", "");
  }
  std::string csv = ReadAll(sheet);
  std::string bytes;
  try {
    bytes = BuildFromCsv(csv, kind, command.text);
  } catch (const CsvError& e) {
    // Main has no handler for CsvError, so it becomes a Failure here, which also adds the name of
    // the sheet to the line number in e.what().
    Fail(sheet + ": " + e.what() + "; " + file + " not written", "");
  }
  if (std::string error; !WriteWholeFile(file, bytes, command.force, &error)) {
    Fail(error, "");
  }
}

int Main(int argc, char** argv) {
  // A file-size limit makes a write fail, and the half-written file is
  // removed, instead of the signal killing the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  // Answered only as the sole argument; "dump --help" goes to Parse and is refused as an unknown
  // option. The dereference relies on AnswerArguments having an answer for these two.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" ||
                    std::string_view(argv[1]) == "--version")) {
    return *AnswerArguments(argc, argv, "bbsrec", kHelp);
  }
  try {
    Command command = Parse(argc, argv);
    if (command.verb == "dump") {
      Dump(command);
    } else {
      // Parse returns with no other verb than dump or build, so this is build.
      Build(command);
    }
    return 0;
  } catch (const Failure& failure) {
    std::cerr << "bbsrec: " << failure.message;
    if (!failure.place.empty()) std::cerr << " " << failure.place;
    std::cerr << "\n";
    return failure.place == kTryHelp ? kExitUsage : 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "bbsrec: out of memory\n";
    return 1;
  }
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) { return bbs::Main(argc, argv); }
