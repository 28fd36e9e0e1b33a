// The screen: the messages of the program ends go to standard output, and
// the closing prompt waits for a key when the run is at an interactive
// console (standard input and standard output both terminals).
#ifndef BBS_COMMON_CONSOLE_H_
#define BBS_COMMON_CONSOLE_H_

#include <string_view>

namespace bbs {

// Opens /dev/null on any of standard input, output and error that the run
// was started without (`prog >&-`, some daemons and cron setups), so that no
// file of the run gets one of those descriptors and a message meant for the
// screen never lands in a file. Called first, before anything is opened.
void SecureStandardDescriptors();

// Decides, once at the start of the run, whether it is at an interactive
// console.
void DecideInteractiveConsole();

// Writes `text` to standard output at once. A screen that cannot take it
// (a closed pipe, a full disk, a bad descriptor) is not an error of the run:
// the text is dropped and the run goes on. SIGPIPE is ignored for the run
// (see program.cc), so a reader that went away never kills it here.
void ShowOnScreen(std::string_view text);

// At an interactive console: a line end, "Hit any key to return to
// system", a short pause, typed-ahead keys discarded, one key (any key,
// Ctrl+C included) read without echo, a line end; a SIGTERM or SIGHUP
// ends the wait as a key does. The terminal's settings are
// restored afterwards. Elsewhere nothing is shown and nothing waited for.
void ShowClosingPrompt();

}  // namespace bbs

#endif  // BBS_COMMON_CONSOLE_H_
