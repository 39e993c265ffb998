// Signals of the terminal layer. The handlers only set flags and write a
// byte to a self-pipe, whose read end the key wait polls; the wait loop acts
// on the flags. The one exception is the emergency path of fatal signals and
// std::terminate, which restores the terminal modes with async-signal-safe
// calls and then lets the signal take its default course.
#pragma once

#include <termios.h>

#include <atomic>

namespace kap::term::signals {

// Installs every handler (remembering what was there) and creates the
// self-pipe. uninstall() puts the old handlers back.
void install();
void uninstall();

// The read end of the self-pipe: readable once a handled signal arrived.
int wakeFd();
void drainWake();
// Makes the self-pipe readable again, for a wait that must not miss a
// signal whose wake-up someone else drained.
void wakeAgain();

// Set by SIGINT and SIGQUIT sent to the process, and by the terminal layer
// when the quit key is typed; cleared by the console.
std::atomic<bool>& breakRequest();

// Each returns whether that signal came since the last call, and clears it.
bool takeResize();    // SIGWINCH
bool takeSuspend();   // SIGTSTP sent to the process
bool takeContinue();  // SIGCONT
int takeTerminate();  // SIGTERM, SIGHUP or another ending signal: its number, or 0
// Whether a terminating signal waits to be acted on, without clearing it.
bool terminatePending();

// Whether a suspend can work: the process was not started with SIGTSTP
// ignored, and its process group is not orphaned, so that a shell is there
// to continue it.
bool maySuspend();

// Stops the whole process group as Ctrl+Z does, by SIGTSTP with its
// default action; returns once the group is continued.
void stopProcess();

// Ends the process by this signal, with its default action.
[[noreturn]] void dieBy(int signal);

// "The terminal is in our modes": the one flag that both the ordinary
// restore and the emergency path exchange, so that only one of them runs.
std::atomic<bool>& modesActive();

// What the emergency path restores: the saved modes of this terminal (fd -1:
// none) and the constant string written to outFd.
void setEmergencyRestore(int ttyFd, const termios* saved, int outFd);

}  // namespace kap::term::signals
