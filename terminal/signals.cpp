#include "terminal/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "vt/modes.hpp"

namespace kap::term::signals {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "signal handlers need lock-free flags");

std::atomic<bool> g_break{false};
std::atomic<bool> g_resize{false};
std::atomic<bool> g_suspend{false};
std::atomic<bool> g_continue{false};
std::atomic<int> g_terminate{0};
std::atomic<bool> g_modesActive{false};

int g_wakeRead = -1;
int g_wakeWrite = -1;

// The emergency restore: set up before the modes change, read by handlers.
int g_emergencyTty = -1;
termios g_emergencyModes{};
int g_emergencyOut = -1;

void wake() {
  const int saved = errno;
  if (g_wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_wakeWrite, &byte, 1);  // a full pipe wakes anyway
  }
  errno = saved;
}

void onBreak(int) {
  g_break = true;
  wake();
}
void onResize(int) {
  g_resize = true;
  wake();
}
void onSuspend(int) {
  g_suspend = true;
  wake();
}
void onContinue(int) {
  g_continue = true;
  wake();
}
void onTerminate(int sig) {
  g_terminate = sig;
  wake();
}

void emergencyRestore() {
  if (!g_modesActive.exchange(false)) return;
  if (g_emergencyOut >= 0) {
    constexpr std::string_view bytes = vt::kEmergencyRestore.view();
    [[maybe_unused]] const ssize_t n = write(g_emergencyOut, bytes.data(), bytes.size());
  }
  if (g_emergencyTty >= 0) tcsetattr(g_emergencyTty, TCSANOW, &g_emergencyModes);
}

void onFatal(int sig) {
  emergencyRestore();
  signal(sig, SIG_DFL);
  raise(sig);
}

std::terminate_handler g_oldTerminate = nullptr;

[[noreturn]] void onTerminateCall() {
  emergencyRestore();
  std::abort();
}

struct Handled {
  int signal;
  void (*handler)(int);
  // Left alone when the process was started with it ignored: SIGINT and
  // SIGQUIT as a shell leaves them for a program started in the background
  // (nohup, `&` without job control), SIGTSTP where no job control is wanted.
  bool keepIgnored;
};

constexpr std::array<Handled, 25> kHandled = {{
    {SIGINT, onBreak, true},
    {SIGQUIT, onBreak, true},
    {SIGWINCH, onResize, false},
    {SIGTSTP, onSuspend, true},
    {SIGCONT, onContinue, false},
    {SIGTERM, onTerminate, false},
    {SIGHUP, onTerminate, true},
    // Every other signal whose default ends the process: the terminal is
    // restored first, then the signal takes its course.
    {SIGUSR1, onTerminate, true},
    {SIGUSR2, onTerminate, true},
    {SIGALRM, onTerminate, true},
    {SIGVTALRM, onTerminate, true},
    {SIGPROF, onTerminate, true},
    {SIGXCPU, onTerminate, true},
    {SIGXFSZ, onTerminate, true},
    {SIGIO, onTerminate, true},
    {SIGPWR, onTerminate, true},
    {SIGSTKFLT, onTerminate, true},
    {SIGSEGV, onFatal, false},
    {SIGBUS, onFatal, false},
    {SIGFPE, onFatal, false},
    {SIGILL, onFatal, false},
    {SIGABRT, onFatal, false},
    {SIGTRAP, onFatal, false},
    {SIGSYS, onFatal, false},
    {SIGPIPE, nullptr, false},  // ignored: a vanished output is not worth dying for
}};

std::array<struct sigaction, kHandled.size()> g_old{};
// The real-time signals, SIGRTMIN to SIGRTMAX: their default ends the
// process, so they restore the terminal first like those above. Their
// numbers are known only at run time.
constexpr std::size_t kMaxRealTime = 64;
std::array<struct sigaction, kMaxRealTime> g_oldRealTime{};
int g_realTimeCount = 0;
sigset_t g_oldMask{};
alignas(16) char g_altStack[64 * 1024];
stack_t g_oldAltStack{};
bool g_installed = false;
bool g_stopIgnored = false;  // started with SIGTSTP ignored: no job control wanted

// Installs one handler, remembering the old one in `old`.
void installOne(const Handled& h, struct sigaction& old) {
  sigaction(h.signal, nullptr, &old);
  if (h.keepIgnored && old.sa_handler == SIG_IGN) {
    if (h.signal == SIGTSTP) g_stopIgnored = true;
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = h.handler != nullptr ? h.handler : SIG_IGN;
  sigfillset(&sa.sa_mask);
  // No SA_RESTART: a signal ends a blocking poll or write so the loop sees it.
  // The fatal ones run on their own stack, so that a stack overflow
  // still restores the terminal.
  sa.sa_flags = h.handler == onFatal ? static_cast<int>(SA_RESETHAND | SA_ONSTACK) : 0;
  sigaction(h.signal, &sa, nullptr);
}

}  // namespace

void install() {
  if (g_installed) return;
  int fds[2];
  if (pipe(fds) == 0) {
    for (int fd : fds) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);  // our own pipe, never the terminal
    }
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
  }
  stack_t alt{};
  alt.ss_sp = g_altStack;
  alt.ss_size = sizeof g_altStack;
  sigaltstack(&alt, &g_oldAltStack);
  for (std::size_t i = 0; i < kHandled.size(); ++i) installOne(kHandled[i], g_old[i]);
  g_realTimeCount = std::min(SIGRTMAX - SIGRTMIN + 1, static_cast<int>(kMaxRealTime));
  for (int i = 0; i < g_realTimeCount; ++i) {
    installOne(Handled{SIGRTMIN + i, onTerminate, true}, g_oldRealTime[static_cast<std::size_t>(i)]);
  }
  // A mask inherited from the launcher would hide the handled signals for
  // good (SIGTERM never seen, no resize): they are unblocked for the run.
  sigset_t handled;
  sigemptyset(&handled);
  for (const Handled& h : kHandled) sigaddset(&handled, h.signal);
  for (int i = 0; i < g_realTimeCount; ++i) sigaddset(&handled, SIGRTMIN + i);
  sigprocmask(SIG_UNBLOCK, &handled, &g_oldMask);
  g_oldTerminate = std::set_terminate(onTerminateCall);
  g_installed = true;
}

void uninstall() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < kHandled.size(); ++i) sigaction(kHandled[i].signal, &g_old[i], nullptr);
  for (int i = 0; i < g_realTimeCount; ++i) {
    sigaction(SIGRTMIN + i, &g_oldRealTime[static_cast<std::size_t>(i)], nullptr);
  }
  sigprocmask(SIG_SETMASK, &g_oldMask, nullptr);
  sigaltstack(&g_oldAltStack, nullptr);
  std::set_terminate(g_oldTerminate);
  if (g_wakeRead >= 0) close(g_wakeRead);
  if (g_wakeWrite >= 0) close(g_wakeWrite);
  g_wakeRead = g_wakeWrite = -1;
  g_installed = false;
}

int wakeFd() { return g_wakeRead; }

void drainWake() {
  char buf[64];
  while (g_wakeRead >= 0 && read(g_wakeRead, buf, sizeof buf) > 0) {
  }
}

void wakeAgain() { wake(); }

std::atomic<bool>& breakRequest() { return g_break; }
bool takeResize() { return g_resize.exchange(false); }
bool takeSuspend() { return g_suspend.exchange(false); }
bool takeContinue() { return g_continue.exchange(false); }
int takeTerminate() { return g_terminate.exchange(0); }
bool terminatePending() { return g_terminate.load() != 0; }
std::atomic<bool>& modesActive() { return g_modesActive; }

bool maySuspend() {
  // In an orphaned process group no shell waits to continue it: the program
  // runs as the command of a tmux pane or a terminal window (it leads its
  // own session), or its parent is gone. The kernel discards SIGTSTP there,
  // and stopping with SIGSTOP instead would leave the user before a frozen
  // window with no shell to type fg in. So Ctrl+Z does nothing there.
  if (g_stopIgnored) return false;
  return getpgrp() != getsid(0) && getppid() != 1;
}

void stopProcess() {
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, &old);
  // The whole group, as the terminal does with Ctrl+Z: a `make run` above the
  // program must stop too, or the shell would go on waiting for it. Our own
  // stop takes effect before kill returns, and lasts until SIGCONT.
  kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
}

bool inForeground(int fd) {
  // No terminal, or not our controlling terminal: no job control applies.
  const pid_t owner = tcgetpgrp(fd);
  return owner < 0 || owner == getpgrp();
}

void dieBy(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // only if the signal did not end the process
}

void setEmergencyRestore(int ttyFd, const termios* saved, int outFd) {
  g_emergencyTty = saved != nullptr ? ttyFd : -1;
  if (saved != nullptr) g_emergencyModes = *saved;
  g_emergencyOut = outFd;
}

}  // namespace kap::term::signals
