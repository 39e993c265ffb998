#include "web/terminal.hpp"

#include <wasi/api.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/type_ahead.hpp"
#include "vt/key_decoder.hpp"
#include "vt/modes.hpp"
#include "vt/renderer.hpp"

namespace kap::web {
namespace {

using vt::KeyDecoder;
using Clock = KeyDecoder::Clock;

constexpr __wasi_fd_t kIn = 0;
constexpr __wasi_fd_t kOut = 1;
constexpr std::uint8_t kQuitByte = 0x1C;  // Ctrl+\, the break combination

enum class Input { Ready, Nothing, Ended };

// Waits until standard input holds bytes, at most `timeout` (forever when
// none). node's poll_oneoff reports only the clock when both are ready at
// once, so a look without waiting is a non-blocking read instead.
Input pollInput(std::optional<std::chrono::nanoseconds> timeout) {
  __wasi_subscription_t subs[2] = {};
  subs[0].userdata = 1;
  subs[0].u.tag = __WASI_EVENTTYPE_FD_READ;
  subs[0].u.u.fd_read.file_descriptor = kIn;
  std::size_t count = 1;
  if (timeout) {
    subs[1].userdata = 2;
    subs[1].u.tag = __WASI_EVENTTYPE_CLOCK;
    subs[1].u.u.clock.id = __WASI_CLOCKID_MONOTONIC;
    subs[1].u.u.clock.timeout = static_cast<__wasi_timestamp_t>(std::max<std::int64_t>(timeout->count(), 0));
    count = 2;
  }
  __wasi_event_t events[2] = {};
  __wasi_size_t got = 0;
  if (__wasi_poll_oneoff(subs, events, count, &got) != 0) return Input::Ended;
  for (__wasi_size_t i = 0; i < got; ++i) {
    if (events[i].userdata != 1) continue;
    // A closed input is ready too: the read that follows sees its end.
    return events[i].error != 0 ? Input::Ended : Input::Ready;
  }
  return Input::Nothing;
}

void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    __wasi_ciovec_t iov{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    __wasi_size_t n = 0;
    const __wasi_errno_t err = __wasi_fd_write(kOut, &iov, 1, &n);
    if (err == __WASI_ERRNO_INTR || err == __WASI_ERRNO_AGAIN) continue;
    if (err != 0 || n == 0) return;  // the output is gone; keys may still come
    bytes.remove_prefix(n);
  }
}

}  // namespace

struct Terminal::Impl {
  class WebDisplay final : public Display {
   public:
    explicit WebDisplay(Impl& impl) : impl_(impl) {}
    void present(const Grid& grid, const Cursor& cursor) override { impl_.present(grid, cursor); }
    void beep() override { impl_.renderer.bell(); }

   private:
    Impl& impl_;
  };

  class WebKeyboard final : public Keyboard {
   public:
    explicit WebKeyboard(Impl& impl) : impl_(impl) {}
    std::optional<Key> nextKey(Wait wait) override { return impl_.nextKey(wait); }
    bool inputEnded() const override { return impl_.ended && impl_.typeAhead.empty(); }
    bool breakRequested() const override { return impl_.breakRequest; }
    // A quit key typed behind other keys is seen here, at the next break
    // point, and not only once the keys before it have been taken.
    bool pollBreak() override {
      impl_.pump();
      return impl_.breakRequest;
    }
    void clearBreak() override { impl_.breakRequest = false; }
    void discardTypeAhead() override { impl_.discardTypeAhead(); }

   private:
    Impl& impl_;
  };

  Impl()
      : renderer(vt::colourModeFromEnvironment()),
        decoder(KeyDecoder::SignalKeys{kQuitByte, std::nullopt}),
        display(*this),
        keyboard(*this) {
    // Standard input is read without blocking: a read finds out whether a
    // key is there. The host gives the program a descriptor of its own.
    __wasi_fdstat_t stat{};
    if (__wasi_fd_fdstat_get(kIn, &stat) == 0) {
      foundFlags = stat.fs_flags;
      nonBlocking = __wasi_fd_fdstat_set_flags(kIn, stat.fs_flags | __WASI_FDFLAGS_NONBLOCK) == 0;
    }
    std::string enter;
    renderer.enter(enter);  // auto-wrap off, cursor hidden
    writeAll(enter);
  }

  ~Impl() { leave(); }

  void leave() {
    if (left) return;
    left = true;
    std::string out;
    renderer.leave(lastCursor, out);
    out += vt::kLeaveSequence.view();
    writeAll(out);
    if (nonBlocking) (void)__wasi_fd_fdstat_set_flags(kIn, foundFlags);
  }

  void present(const Grid& grid, const Cursor& cursor) {
    lastCursor = cursor;
    if (left) return;
    frame.clear();
    renderer.render(grid, cursor, frame);
    writeAll(frame);
  }

  // Reads every byte the input holds right now into the type-ahead, without
  // waiting, as far as it takes them: beyond that the input waits with the
  // host until the program catches up. Returns whether the input was found
  // empty (or ended), so that an open Esc may time out.
  bool pump() {
    while (!ended && readLimit() > 0) {
      if (!nonBlocking) {
        const Input in = pollInput(std::chrono::nanoseconds{0});
        if (in == Input::Ended) endOfInput();
        if (in != Input::Ready) break;
      }
      if (!readInput()) return true;
    }
    return ended;
  }

  // A byte gives at most one key, besides those an open sequence may still
  // give.
  std::size_t readLimit() const { return typeAhead.readLimit(decoder.keysOpen()); }

  // One read into the type-ahead; false when the input holds nothing now.
  bool readInput() {
    std::uint8_t buf[4096];
    __wasi_iovec_t iov{buf, std::min(sizeof buf, readLimit())};
    __wasi_size_t n = 0;
    const __wasi_errno_t err = __wasi_fd_read(kIn, &iov, 1, &n);
    const auto now = Clock::now();
    if (err == __WASI_ERRNO_AGAIN) return false;
    if (err == __WASI_ERRNO_INTR) return true;
    if (err != 0 || n == 0) {
      endOfInput();  // the input is closed, or the page's terminal is gone
      return false;
    }
    // A quit key waits behind the keys typed before it (host/type_ahead.hpp).
    typeAhead.startBatch();
    for (__wasi_size_t i = 0; i < n; ++i) {
      decoder.feed(buf[i], now);
      queueDecoded();
      if (decoder.takeBreak()) typeAhead.addBreak();
    }
    if (typeAhead.takeBreak()) breakRequest = true;
    return true;
  }

  void queueDecoded() {
    while (const auto key = decoder.take()) typeAhead.add(*key);
  }

  void endOfInput() {
    decoder.finish();
    queueDecoded();
    ended = true;
  }

  std::optional<Key> nextKey(Wait wait) {
    for (;;) {
      if (auto key = takeKey()) return key;
      if (ended) return std::nullopt;
      if (wait == Wait::ForKeyOrBreak && breakRequest) return std::nullopt;
      if (pump()) {
        decoder.expire(Clock::now());
        queueDecoded();
      }
      if (!typeAhead.empty() || ended) continue;
      if (wait == Wait::ForKeyOrBreak && breakRequest) continue;
      if (wait == Wait::None) return takeKey();

      // Wait for a byte, or for the one deadline of an unfinished Esc
      // sequence; no time limit otherwise.
      std::optional<std::chrono::nanoseconds> timeout;
      if (const auto deadline = decoder.deadline()) timeout = *deadline - Clock::now();
      if (pollInput(timeout) == Input::Ended) endOfInput();
    }
  }

  std::optional<Key> takeKey() {
    auto key = typeAhead.take();
    if (typeAhead.takeBreak()) breakRequest = true;
    return key;
  }

  void discardTypeAhead() {
    // The bytes the host holds go too, undecoded, as a terminal's input
    // queue is flushed.
    while (!ended && (nonBlocking || pollInput(std::chrono::nanoseconds{0}) == Input::Ready)) {
      std::uint8_t buf[4096];
      __wasi_iovec_t iov{buf, sizeof buf};
      __wasi_size_t n = 0;
      const __wasi_errno_t err = __wasi_fd_read(kIn, &iov, 1, &n);
      if (err == __WASI_ERRNO_AGAIN) break;
      if (err == __WASI_ERRNO_INTR) continue;
      if (err != 0 || n == 0) endOfInput();
    }
    decoder.clear();
    typeAhead.clear();
    if (typeAhead.takeBreak()) breakRequest = true;
  }

  vt::Renderer renderer;
  KeyDecoder decoder;
  host::TypeAhead typeAhead;
  bool breakRequest = false;
  bool ended = false;
  bool left = false;
  bool nonBlocking = false;  // reads of standard input never wait
  __wasi_fdflags_t foundFlags = 0;
  Cursor lastCursor{};
  std::string frame;
  WebDisplay display;
  WebKeyboard keyboard;
};

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {}
Terminal::~Terminal() = default;

Display& Terminal::display() { return impl_->display; }
Keyboard& Terminal::keyboard() { return impl_->keyboard; }

void Terminal::restore() { impl_->leave(); }

}  // namespace kap::web
