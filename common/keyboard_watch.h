// The break and pause keys, acted on only between two steps of a run.
//
//   Ctrl+C (SIGINT)   break: the run ends before its next step ("*Break*")
//   Ctrl+Z (SIGTSTP)  pause: the run halts before its next step, stopped as
//                     a job until it is continued (fg, bg, kill -CONT); a
//                     continue that comes before the halt takes it back
//   SIGTERM, SIGHUP   kill: the run ends before its next step, silently
//                     (shutdown, a closed terminal, systemctl stop, kill)
//
// The kill signals are taken in every run, also where the keys are ignored,
// so every output ends on a whole line however the run is stopped short of
// SIGKILL. SIGQUIT and SIGKILL keep their default.
//
// The signal handlers only set flags. The library's operations that begin
// a step (opening a file, reading a record, a line or an item, starting a
// line of output) call WatchKeyboard() first, so a report never ends inside
// a line; the check is a load of one flag, with no system call.
#ifndef BBS_COMMON_KEYBOARD_WATCH_H_
#define BBS_COMMON_KEYBOARD_WATCH_H_

#include <signal.h>

#include <csignal>

namespace bbs {

enum class Keys {
  kWatched,  // break and pause act between steps
  kIgnored,  // neither has any effect: the run always goes to its end
};

// Takes SIGINT and SIGTSTP (unless `keys` says ignored), SIGTERM and SIGHUP
// over for the run, saving their dispositions. A signal the run was started
// with ignored (a background job, nohup) stays ignored.
void StartBreakChecking(Keys keys);

// Called before every halt, so the outputs on the disk end with the last
// whole line written while the run is halted; nullptr for nothing.
void SetBeforeHalt(void (*before_halt)(void* context), void* context);

// Puts the saved dispositions back: the last act of every end.
void RestoreBreakChecking();

// Thrown by WatchKeyboard for a pending break; only the program's end
// catches it.
struct KeyboardBreak {};

// Thrown by WatchKeyboard for a pending SIGTERM or SIGHUP; only the
// program's end catches it.
struct KillSignal {
  int signal;
};

namespace keyboard_internal {
extern volatile std::sig_atomic_t keys_pending;
void ActOnKeys();
}  // namespace keyboard_internal

// Before each step: halts for a pending pause, then ends the run for a
// pending kill signal or break.
inline void WatchKeyboard() {
  if (keyboard_internal::keys_pending) keyboard_internal::ActOnKeys();
}

// Held while threads are started that never watch the keyboard: they
// start with the run's signals blocked, so every one of them is taken by
// the thread that watches and acts on them. A continue can then end the
// halt of the thread that halts, however close to the stop it comes.
class SignalsHeldFromNewThreads {
 public:
  SignalsHeldFromNewThreads();
  ~SignalsHeldFromNewThreads();
  SignalsHeldFromNewThreads(const SignalsHeldFromNewThreads&) = delete;
  SignalsHeldFromNewThreads& operator=(const SignalsHeldFromNewThreads&) =
      delete;

 private:
  sigset_t before_;
};

// Whether a SIGTERM or SIGHUP has come and not been acted on yet.
bool KillSignalPending();

// Drops keys typed ahead when standard input is a terminal.
void DiscardTypedKeys();

}  // namespace bbs

#endif  // BBS_COMMON_KEYBOARD_WATCH_H_
