/*
 * Settles a command line before the run starts: AnswerArguments either lets the run go on or gives
 * the exit status to end with. Help and version text both pass through Print, which turns a failed
 * write into status 1, while a usage error goes straight to standard error.
 */
#include "common/arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace bbs {
namespace {

int Print(std::string_view name, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Buffered text may not reach its target until the flush, so a full disk can show up only here;
  // ferror also catches a failure inside fwrite.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::string message =
        std::string(name) +
        ": cannot write to standard output: " + std::strerror(errno) + "\n";
    std::fputs(message.c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace

std::string ShownArgument(std::string_view argument) {
  std::string shown;
  // Unsigned, so that byte 0xC3 formats as \xC3 and is not sign-extended to eight digits, which
  // `hex` has no room for.
  for (unsigned char c : argument) {
    if (c >= 0x20 && c < 0x7f) {
      shown += char(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

std::string_view Version() { return BBS_VERSION; }

int ShowHelp(std::string_view name, std::string_view help) {
  return Print(name, help);
}

int ShowVersion(std::string_view name) {
  return Print(
      name, std::string(name) + " (bbstools) " + std::string(Version()) + "\n");
}

std::optional<int> AnswerArguments(int argc, const char* const* argv,
                                   std::string_view name,
                                   std::string_view help) {
  // Also covers an argc of 0, where argv[1] must not be read.
  if (argc <= 1) return std::nullopt;
  std::string_view first = argv[1];
  if (argc == 2 && first == "--help") return ShowHelp(name, help);
  if (argc == 2 && first == "--version") return ShowVersion(name);
  // `--help x` names `x` as the bad argument; `x --help` names `x` too, as the first.
  std::string_view bad = (first == "--help" || first == "--version") && argc > 2
                             ? std::string_view(argv[2])
                             : first;
  std::string message = std::string(name) + ": unexpected argument '" +
                        ShownArgument(bad) + "'; " + std::string(name) +
                        " takes none (try '" + std::string(name) +
                        " --help')\n";
  std::fputs(message.c_str(), stderr);
  return kExitUsage;
}

}  // namespace bbs
