// The command line of a program. The programs take no arguments; --help and
// --version answer without touching a file, and anything else is refused
// before the run starts, so that a stray argument never starts a run that,
// in welcomer, issues new passwords.
#ifndef BBS_COMMON_ARGUMENTS_H_
#define BBS_COMMON_ARGUMENTS_H_

#include <optional>
#include <string>
#include <string_view>

namespace bbs {

// The version of the programs, as the build gives it.
std::string_view Version();

// A bad argument on the command line.
constexpr int kExitUsage = 2;

// Looks at the arguments of program `name`, whose usage text is `help`:
//   none: nullopt, the run goes on;
//   "--help" alone: `help` on standard output, exit status 0;
//   "--version" alone: the name and version on standard output, status 0;
//   anything else: a one-line usage error on standard error, status 2.
// Returns the exit status when the arguments end the program. A standard
// output that cannot take the text gives status 1 and a message on
// standard error.
// `argument` as it may be shown on a terminal: bytes that are not printable
// ASCII as \xHH, so that no argument can send control sequences.
std::string ShownArgument(std::string_view argument);

// What --help and --version answer: `help`, or the name and version, on
// standard output. Returns the exit status as AnswerArguments does.
int ShowHelp(std::string_view name, std::string_view help);
int ShowVersion(std::string_view name);

std::optional<int> AnswerArguments(int argc, const char* const* argv,
                                   std::string_view name,
                                   std::string_view help);

}  // namespace bbs

#endif  // BBS_COMMON_ARGUMENTS_H_
