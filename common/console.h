// The screen: the messages of the program ends go to standard output, and
// the closing prompt waits for a key when the run is at an interactive
// console (standard input and standard output both terminals).
#ifndef BBS_COMMON_CONSOLE_H_
#define BBS_COMMON_CONSOLE_H_

#include <string_view>

namespace bbs {

// Decides, once at the start of the run, whether it is at an interactive
// console.
void DecideInteractiveConsole();
bool AtInteractiveConsole();

// Writes `text` to standard output at once; a screen that cannot take it
// is not an error of the run.
void ShowOnScreen(std::string_view text);

// At an interactive console: a line end, "Hit any key to return to
// system", a short pause, typed-ahead keys discarded, one key (any key,
// Ctrl+C included) read without echo, a line end. The terminal's settings are restored afterwards.
// Elsewhere nothing is shown and nothing waited for.
void ShowClosingPrompt();

}  // namespace bbs

#endif  // BBS_COMMON_CONSOLE_H_
