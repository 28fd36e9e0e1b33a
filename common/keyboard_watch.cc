#include "common/keyboard_watch.h"

#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace bbs {
namespace keyboard_internal {

volatile std::sig_atomic_t keys_pending = 0;

}  // namespace keyboard_internal
namespace {

using keyboard_internal::keys_pending;

volatile std::sig_atomic_t break_pending = 0;
volatile std::sig_atomic_t pause_pending = 0;
volatile std::sig_atomic_t kill_pending = 0;  // the signal's number

struct Saved {
  bool taken = false;
  struct sigaction on_break;
  struct sigaction on_pause;
  struct sigaction on_term;
  struct sigaction on_hangup;
} saved;

void (*before_halt)(void*) = nullptr;
void* before_halt_context = nullptr;

void OnBreak(int) {
  break_pending = 1;
  keys_pending = 1;
}

void OnPause(int) {
  pause_pending = 1;
  keys_pending = 1;
}

void OnKill(int signal) {
  kill_pending = signal;
  keys_pending = 1;
}

// Installs `handler` for `signal` unless the run was started with it
// ignored; returns the disposition found. With `restart` a call the signal
// interrupts goes on; without it a wait for a key (the closing prompt) is
// cut short, so a kill signal is never held up there.
struct sigaction TakeOver(int signal, void (*handler)(int),
                          bool restart = true) {
  struct sigaction found;
  sigaction(signal, nullptr, &found);
  if (found.sa_handler == SIG_IGN) return found;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  action.sa_handler = handler;
  sigaction(signal, &action, nullptr);
  return found;
}

// Stops the process as a job until it is continued. A break or pause that
// arrives meanwhile neither ends the halt nor acts after it: both signals
// are held back during the halt and dropped once it is continued.
void Halt() {
  if (before_halt != nullptr) before_halt(before_halt_context);
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTSTP);
  sigprocmask(SIG_BLOCK, &held, &before);
  raise(SIGSTOP);
  const timespec no_wait = {0, 0};
  while (sigtimedwait(&held, nullptr, &no_wait) > 0) {
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

namespace keyboard_internal {

void ActOnKeys() {
  keys_pending = 0;
  if (pause_pending) {
    pause_pending = 0;
    Halt();
  }
  if (int signal = kill_pending; signal != 0) {
    kill_pending = 0;
    throw KillSignal{signal};
  }
  if (break_pending) {
    break_pending = 0;
    throw KeyboardBreak{};
  }
}

}  // namespace keyboard_internal

bool KillSignalPending() { return kill_pending != 0; }

void StartBreakChecking(Keys keys) {
  bool watched = keys == Keys::kWatched;
  saved.on_break = TakeOver(SIGINT, watched ? OnBreak : SIG_IGN);
  saved.on_pause = TakeOver(SIGTSTP, watched ? OnPause : SIG_IGN);
  saved.on_term = TakeOver(SIGTERM, OnKill, false);
  saved.on_hangup = TakeOver(SIGHUP, OnKill, false);
  saved.taken = true;
}

void SetBeforeHalt(void (*hook)(void* context), void* context) {
  before_halt = hook;
  before_halt_context = context;
}

void RestoreBreakChecking() {
  if (!saved.taken) return;
  sigaction(SIGINT, &saved.on_break, nullptr);
  sigaction(SIGTSTP, &saved.on_pause, nullptr);
  sigaction(SIGTERM, &saved.on_term, nullptr);
  sigaction(SIGHUP, &saved.on_hangup, nullptr);
  saved.taken = false;
  SetBeforeHalt(nullptr, nullptr);
  break_pending = 0;
  pause_pending = 0;
  kill_pending = 0;
  keys_pending = 0;
}

void DiscardTypedKeys() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace bbs
