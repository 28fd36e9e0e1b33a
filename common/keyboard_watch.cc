#include "common/keyboard_watch.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

namespace bbs {
namespace keyboard_internal {

volatile std::sig_atomic_t keys_pending = 0;

}  // namespace keyboard_internal
namespace {

using keyboard_internal::keys_pending;

volatile std::sig_atomic_t break_pending = 0;
volatile std::sig_atomic_t pause_pending = 0;
volatile std::sig_atomic_t kill_pending = 0;  // the signal's number

// The continues (SIGCONT) taken so far, and their number when the latest
// pause was asked for: a pause is taken back by any continue after it.
volatile std::sig_atomic_t continues = 0;
volatile std::sig_atomic_t continues_at_pause = 0;

// Set on the thread that halts, from just before it looks for a continue
// until the stop is over: a continue taken meanwhile jumps to halt_over,
// so one that comes after the look and before the stop takes effect ends
// the halt as surely as one that comes during the stop.
thread_local volatile std::sig_atomic_t halting_here = 0;
sigjmp_buf halt_over;

struct Saved {
  bool taken = false;
  struct sigaction on_break;
  struct sigaction on_pause;
  struct sigaction on_term;
  struct sigaction on_hangup;
  struct sigaction on_continue;
} saved;

void (*before_halt)(void*) = nullptr;
void* before_halt_context = nullptr;

void OnBreak(int) {
  break_pending = 1;
  keys_pending = 1;
}

void OnPause(int) {
  continues_at_pause = continues;
  pause_pending = 1;
  keys_pending = 1;
}

void OnContinue(int) {
  continues = (continues + 1) & 0xffff;
  if (halting_here) {
    halting_here = 0;
    siglongjmp(halt_over, 1);
  }
}

void OnKill(int signal) {
  kill_pending = signal;
  keys_pending = 1;
}

// Installs `handler` for `signal` unless the run was started with it
// ignored (or `even_if_ignored`); returns the disposition found. With
// `restart` a call the signal interrupts goes on; without it a wait for a
// key (the closing prompt) is cut short, so a kill signal is never held up
// there. The pause and the continue never interrupt each other's handler,
// so the later of the two is the one that counts.
struct sigaction TakeOver(int signal, void (*handler)(int), bool restart = true,
                          bool even_if_ignored = false) {
  struct sigaction found;
  sigaction(signal, nullptr, &found);
  if (found.sa_handler == SIG_IGN && !even_if_ignored) return found;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = restart ? SA_RESTART : 0;
  action.sa_handler = handler;
  sigaction(signal, &action, nullptr);
  return found;
}

// Stops the whole process unless a continue has come since the latest
// pause was asked for; returns whether it began the stop. SIGSTOP is sent
// with kill(), one system call, so that nothing between the look and the
// stop can hold a continue back.
bool StopUnlessContinued() {
  if (sigsetjmp(halt_over, 1) != 0) return true;  // continued
  halting_here = 1;
  if (continues != continues_at_pause) {
    halting_here = 0;
    return false;
  }
  kill(getpid(), SIGSTOP);
  halting_here = 0;
  return true;
}

// Stops the process as a job until it is continued; a continue that came
// after the pause was asked for, before the stop, lets the run go on at
// once. A break or pause that arrives during the halt neither ends it nor
// acts after it: both signals are held back and dropped once it is
// continued. When no stop was begun they act as usual.
void Halt() {
  if (before_halt != nullptr) before_halt(before_halt_context);
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTSTP);
  sigprocmask(SIG_BLOCK, &held, &before);
  if (StopUnlessContinued()) {
    const timespec no_wait = {0, 0};
    while (sigtimedwait(&held, nullptr, &no_wait) > 0) {
    }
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
  // A continue needs no handler to go on; one is taken only to see
  // continues that come before a halt, so an ignored one is taken too. It
  // is taken first: once a pause is seen, so is any continue after it.
  sigaction(SIGCONT, nullptr, &saved.on_continue);
  if (watched) TakeOver(SIGCONT, OnContinue, true, true);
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
  sigaction(SIGCONT, &saved.on_continue, nullptr);
  saved.taken = false;
  SetBeforeHalt(nullptr, nullptr);
  break_pending = 0;
  pause_pending = 0;
  kill_pending = 0;
  keys_pending = 0;
  continues = 0;
  continues_at_pause = 0;
}

SignalsHeldFromNewThreads::SignalsHeldFromNewThreads() {
  sigset_t run_signals;
  sigemptyset(&run_signals);
  for (int signal : {SIGINT, SIGTSTP, SIGTERM, SIGHUP, SIGCONT}) {
    sigaddset(&run_signals, signal);
  }
  pthread_sigmask(SIG_BLOCK, &run_signals, &before_);
}

SignalsHeldFromNewThreads::~SignalsHeldFromNewThreads() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void DiscardTypedKeys() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace bbs
