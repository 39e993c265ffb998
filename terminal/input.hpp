// The keys of the real terminal: bytes read from the input as soon as they
// are there, decoded, queued up to the type-ahead limit, and handed out in
// order; the quit key recorded as the break request (behind the keys typed
// before it), the suspend key handed to the terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "console/keyboard.hpp"
#include "host/quit_key_order.hpp"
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
  bool exhausted() const { return inputClosed_ && !decoder_.hasKey(); }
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

  // Keys typed ahead and not yet taken. Beyond this the input is left in the
  // kernel (and the terminal's paste waits) until the program catches up, so
  // that a huge paste costs no more memory than this. While keys are held
  // nothing catches up: the input is still read, so that the quit and
  // suspend keys are seen, and keys beyond the limit are dropped.
  static constexpr std::size_t kTypeAheadLimit = 4096;

 private:
  bool readAvailable();
  void readOnce();
  void close();
  void fail(int error);
  std::optional<Key> takeKey();

  int fd_;
  bool isTty_;
  vt::KeyDecoder decoder_;
  std::function<void()> actOnSignals_;
  std::function<bool()> keysHeld_;
  std::function<void(int)> failed_;
  std::function<std::optional<vt::KeyDecoder::Clock::time_point>()> wakeUp_;
  host::QuitKeyOrder quitOrder_;
  bool suspendKey_ = false;   // the suspend key was typed
  bool inputClosed_ = false;  // no byte can ever be read again
};

}  // namespace kap::term
