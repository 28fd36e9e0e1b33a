// The two ends of every run, and the run between them.
//
//   int main(int argc, char** argv) {
//     return bbs::RunProgram(argc, argv, "signups", kHelp, Signups);
//   }
//
// The procedure opens its files through the FileTable, writes, and returns;
// any failure it meets is a Failure thrown by the library, which ends the
// run here with the stop on error.
#ifndef BBS_COMMON_PROGRAM_H_
#define BBS_COMMON_PROGRAM_H_

#include <functional>
#include <string_view>

#include "common/file_table.h"
#include "common/keyboard_watch.h"

namespace bbs {

// What a run does between its two ends: a plain function, or one that
// carries what it needs (a parsed command line) with it.
using Procedure = std::function<void(FileTable& files)>;

constexpr int kExitNormal = 0;
// A stop on error reports failure to the shell and to cron.
constexpr int kExitStopOnError = 1;
// A stop on error that came after some outputs had replaced their old
// files (Failure::after_replacing): the message names them. Status 1
// thus always means that no output was replaced. 7 is used by none of the
// programs nor by the nightly job for anything else.
constexpr int kExitAfterReplacing = 7;
// A run broken with the break key is an incomplete one: 128 + SIGINT, as a
// shell or make expects of a program stopped by Ctrl+C, so a script that
// runs it stops too.
constexpr int kExitBreak = 128 + SIGINT;

// Starts the run (the break and pause keys taken over as `keys` says, see
// keyboard_watch.h), calls `procedure`, and ends the run in one of three
// ways:
//   normal program end: close all files; exit status 0; nothing shown.
//   stop on error: on standard output a line end, the message with a
//     location suffix (" in PROGRAM PLACE"), a line end; all files closed
//     (a failure while closing shows its message too and the closing goes
//     on); the closing prompt at an interactive console; exit status 1,
//     or 7 (kExitAfterReplacing) when the failure came after some output
//     had replaced its old file.
//   keyboard break: typed-ahead keys dropped; "*Break*" on standard output
//     with no line end before it; all files closed, so every output ends
//     with the last whole line written; the closing prompt at an
//     interactive console; exit status 130 (kExitBreak).
//   kill signal (SIGTERM, SIGHUP): nothing shown; all files closed, so
//     every output ends with the last whole line written; no closing
//     prompt; exit status 128 + the signal's number.
// A failure while closing at a keyboard break or a kill signal is shown
// and makes the exit status 1. Every end puts the break and pause keys and
// the kill signals back as its last act. Returns the exit status.
//
// Before anything else the run gets standard descriptors (console.h) and
// ignores SIGPIPE, so a screen that is closed or gone costs only the
// messages shown on it.
int RunProgram(std::string_view program_name, const Procedure& procedure,
               Keys keys = Keys::kWatched);

// The entry from main: the command line is answered first (--help,
// --version, a bad argument: see arguments.h), before any file is touched;
// with no arguments the run goes on as above. `help` is the program's own
// usage text; --help adds the exit statuses and the manual page's name.
int RunProgram(int argc, char** argv, std::string_view program_name,
               std::string_view help, const Procedure& procedure,
               Keys keys = Keys::kWatched);

}  // namespace bbs

#endif  // BBS_COMMON_PROGRAM_H_
