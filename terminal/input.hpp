// The keys of the real terminal: bytes read from the input as soon as they
// are there, decoded and fed to the type-ahead (host/type_ahead.hpp), which
// hands them out in order and says when the quit key, recorded as the
// break request, counts; the suspend key handed to the terminal.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "console/keyboard.hpp"
#include "host/type_ahead.hpp"
#include "vt/key_decoder.hpp"

namespace kap::term {

class TtyInput {
 public:
  // `actOnSignals` is called wherever the key wait could block or has
  // woken: what the signal handlers (and the suspend key) recorded is acted
  // on there. While `keysHeld` is true no key is handed out: keys are read
  // and wait in order, and a break request ends a key wait.
  TtyInput(int fd, bool isTty, vt::KeyDecoder decoder, std::function<void()> actOnSignals,
           std::function<bool()> keysHeld);

  std::optional<Key> nextKey(Wait wait);
  // No key is queued and none can ever come again.
  bool exhausted() const { return inputClosed_ && typeAhead_.empty(); }
  // No key will be handed out any more: the input is exhausted, or a break
  // request came while keys are held (it ends the run at once, since no key
  // can end the wait it was typed in).
  bool finished() const;
  // Reads every byte the input holds right now, without waiting.
  void pump() { readAvailable(); }
  void discardTypeAhead();
  // Whether the suspend key was typed since the last call; clears it.
  bool takeSuspendKey();

  // A read or wait on the input that fails (not its end, and not the
  // terminal hanging up) calls `failed` with the errno; it is not expected
  // to return. Without it such an input counts as ended.
  void onFailure(std::function<void(int)> failed) { failed_ = std::move(failed); }
  // A time the key wait wakes up at, besides keys, signals and the Esc
  // deadline (a frame to paint again): asked before every wait.
  void wakeUpAt(std::function<std::optional<vt::KeyDecoder::Clock::time_point>()> due) { wakeUp_ = std::move(due); }

 private:
  bool readAvailable();
  void readOnce(std::size_t limit);
  void close();
  // The keys decoded so far into the type-ahead.
  void queueDecoded();
  // Whether keys are held now; a break that came due of it is recorded.
  bool holdKeys();
  void recordDueBreak();
  // How many bytes may be read now: past the type-ahead's limit only while
  // keys are held, so that beyond it the input waits in the kernel (and
  // the terminal's paste waits) until the program catches up. A byte gives
  // at most one key, besides those an open sequence may still give.
  std::size_t readLimit() const { return typeAhead_.readLimit(decoder_.keysOpen()); }
  void fail(int error);
  std::optional<Key> takeKey();

  int fd_;
  bool isTty_;
  vt::KeyDecoder decoder_;
  std::function<void()> actOnSignals_;
  std::function<bool()> keysHeld_;
  std::function<void(int)> failed_;
  std::function<std::optional<vt::KeyDecoder::Clock::time_point>()> wakeUp_;
  host::TypeAhead typeAhead_;
  bool suspendKey_ = false;   // the suspend key was typed
  bool inputClosed_ = false;  // no byte can ever be read again
};

}  // namespace kap::term
