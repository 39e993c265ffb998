// A million random keys through the whole program in one run: menu choices
// and stray keys, typed numbers of every kind (ordinary, zero and empty,
// huge, tiny, radix forms, garbage with control codes, lines longer than
// 255 codes, lines edited with Backspace, Left arrow and Esc), keys typed
// ahead, and the recoveries from the input-error screen that the zeros and
// huge values lead to. The run must hold the screen at every key wait, keep
// the heap in use at the main menu the same from checkpoint to checkpoint,
// never wait deeper on the stack late in the run than early, and end only
// when the keys run out.
//
// Under AddressSanitizer the run is four times shorter (250 000 keys), as
// every key costs far more there.
#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"
#include "tests/support/memory_display.hpp"
#include "tests/support/screen_dump.hpp"
#include "tests/support/watched_keyboard.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define KAP_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAP_SOAK_UNDER_ASAN 1
#endif
#endif

#ifdef KAP_SOAK_UNDER_ASAN
// Bytes the program holds from the heap, by the sanitizer's own allocator:
// every malloc and operator new, with nothing cached.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
// Without the sanitizer, the heap in use is counted here, through every
// operator new and delete of this test program. (The C library's own figure
// is no use: blocks that free() keeps in its per-thread caches still count
// as in use there, so it creeps up with every new block size.) Kept out of
// line, so that the compiler never pairs an inlined malloc with an inlined
// free and takes them for a mismatched pair.
namespace {
std::size_t g_heapInUse = 0;
}
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_heapInUse += malloc_usable_size(p);
  return p;
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (p != nullptr) g_heapInUse -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
#endif

namespace kap::test {
namespace {

#ifdef KAP_SOAK_UNDER_ASAN
constexpr long kKeys = 250'000;
std::size_t heapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
constexpr long kKeys = 1'000'000;
std::size_t heapInUse() { return g_heapInUse; }
#endif

// Presses random keys, chosen by what the program waits for: a line of a
// random kind at a wait of the line editor, a menu choice or another key
// elsewhere. The keys wait in a fixed ring, so the keyboard itself never
// touches the heap. When `total` keys are given the input ends.
class RandomKeys final : public Keyboard {
 public:
  RandomKeys(std::uint64_t seed, long total) : rng_(seed), total_(total) {
    heapAtCheckpoints.reserve(kMaxCheckpoints);  // so that recording one allocates nothing
  }

  std::optional<Key> nextKey(Wait wait) override {
    if (count_ == 0 && wait != Wait::None) {
      if (given_ >= total_) {
        ended_ = true;
        return std::nullopt;
      }
      if (wait == Wait::ForKeyOrBreak) typeLine();
      else pressAtPause();
    }
    if (count_ == 0) return std::nullopt;
    if (given_ == total_ / 2 && watcher_ != nullptr) maxDepthAtHalf = watcher_->maxDepth;
    const Key k = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    ++given_;
    return k;
  }
  bool inputEnded() const override { return ended_; }
  bool breakRequested() const override { return false; }
  void clearBreak() override {}
  void discardTypeAhead() override { count_ = 0; }

  long given() const { return given_; }
  void watchedBy(const WatchedKeyboard& watcher) { watcher_ = &watcher; }

  // The heap in use at main-menu waits, one every kCheckpointEvery keys.
  std::vector<std::size_t> heapAtCheckpoints;
  // The deepest key wait of the first half of the run.
  std::uintptr_t maxDepthAtHalf = 0;

 private:
  static constexpr long kCheckpointEvery = kKeys / 50;
  static constexpr std::size_t kMaxCheckpoints = 100;

  void push(Key k) {
    if (count_ == ring_.size()) return;
    ring_[(head_ + count_) % ring_.size()] = k;
    ++count_;
  }
  void type(std::string_view s) {
    for (char c : s) push(Key{static_cast<std::uint8_t>(c), 0});
  }
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  char digit() { return static_cast<char>('0' + below(10)); }

  void typeDigits(int n) {
    for (int i = 0; i < n; ++i) push(Key{static_cast<std::uint8_t>(digit()), 0});
  }

  // Any key but Enter: printable, control codes, high codes, extended keys.
  Key strayKey() {
    switch (below(4)) {
      case 0: return Key{0, static_cast<std::uint8_t>(1 + below(166))};
      case 1: {
        static constexpr std::uint8_t kControls[] = {0, 7, 9, 10, 11, 12, 28, 29, 30, 31, 1, 3, 26};
        return Key{kControls[below(sizeof kControls)], 0};
      }
      case 2: return Key{static_cast<std::uint8_t>(128 + below(128)), 0};
      default: return Key{static_cast<std::uint8_t>(32 + below(95)), 0};
    }
  }

  void typeLine() {
    static constexpr std::string_view kHuge[] = {"1E39",         "3.5E38", "-5E38", "1E306",
                                                 "3.4028235E38", "1e38",   "-1e38", "9999999999E29"};
    static constexpr std::string_view kTiny[] = {"1E-50", "1E-306", "8E-46", "1e-38", "-1e-45", "0.1E-306"};
    static constexpr std::string_view kZero[] = {"",    "0", "0.0", "-0",    "abc",
                                                 "- 3", ".", "E5",  "1E307", "0000000000000000001"};
    static constexpr std::string_view kRadix[] = {"&HFFFF", "&H7FFF", "&h1f", "&B101",   "&Q777",
                                                  "&17",    "&",      "&HG",  "&H10000", "-&H10"};
    switch (below(12)) {
      case 0:
      case 8:
      case 9:
      case 1: {  // an ordinary value
        typeDigits(1 + below(5));
        if (below(2) == 0) {
          push(Key{'.', 0});
          typeDigits(below(4));
        }
        if (below(3) == 0) {
          type(below(2) == 0 ? "E-" : "e");
          typeDigits(1);
        }
        break;
      }
      case 2: type(kZero[below(std::size(kZero))]); break;
      case 3: type(kHuge[below(std::size(kHuge))]); break;
      case 4: type(kTiny[below(std::size(kTiny))]); break;
      case 5: type(kRadix[below(std::size(kRadix))]); break;
      case 6: {  // garbage
        for (int n = below(20); n > 0; --n) push(strayKey());
        break;
      }
      case 7: {  // longer than the line holds
        if (below(3) == 0) typeDigits(250 + below(20));
        else typeDigits(20 + below(30));
        break;
      }
      default: {  // edited: typed, partly erased, erased whole, typed again
        typeDigits(1 + below(8));
        for (int n = below(4); n > 0; --n) push(below(2) == 0 ? Key{8, 14} : Key{0, scan::kLeft});
        if (below(2) == 0) push(Key{27, 1});
        typeDigits(below(4));
        break;
      }
    }
    push(Key{13, 28});
  }

  void pressAtPause() {
    const bool atMainMenu = showsMainMenu(Console::current().grid(), Console::current().cursor());
    if (atMainMenu && given_ >= nextCheckpoint_ && heapAtCheckpoints.size() < kMaxCheckpoints) {
      heapAtCheckpoints.push_back(heapInUse());
      nextCheckpoint_ = given_ + kCheckpointEvery;
    }
    const int ahead = below(20) == 0 ? 2 + below(2) : 1;  // sometimes keys typed ahead
    for (int i = 0; i < ahead; ++i) {
      const int r = below(20);
      if (r < 15) {
        push(Key{static_cast<std::uint8_t>('1' + below(5)), 0});  // the choices of every menu
      } else if (r < 17 && !atMainMenu && ahead == 1) {
        // Anywhere but in the main menu, where it would stop the run; never
        // typed ahead, as a back key before it could lead to the main menu.
        push(Key{'9', 0});
      } else {
        const Key k = strayKey();
        push(k.code == '9' ? Key{'8', 0} : k);
      }
    }
  }

  std::mt19937_64 rng_;
  const WatchedKeyboard* watcher_ = nullptr;
  long total_;
  long given_ = 0;
  long nextCheckpoint_ = 0;
  bool ended_ = false;
  std::array<Key, 1024> ring_{};
  std::size_t head_ = 0, count_ = 0;
};

TEST(Soak, MillionRandomKeysKeepScreenHeapAndStackSteady) {
  RandomKeys random(20261222, kKeys);
  WatchedKeyboard keys(random);
  random.watchedBy(keys);
  MemoryDisplay display;
  keys.setStackBase();

  ASSERT_TRUE(runToEnd(display, keys));
  EXPECT_EQ(keys.fault, "");
  EXPECT_TRUE(random.inputEnded()) << "the run ended before the keys ran out, after " << random.given() << " keys:\n"
                                   << dumpScreen(display.grid, display.cursor);
  EXPECT_GE(random.given(), kKeys);

  // The run went where it should: many numbers, menus and recoveries.
  // (With this seed, a million keys make some 54 000 typed lines,
  // 38 000 main menus and 8 000 input-error screens.)
  EXPECT_GT(keys.lineWaits, kKeys / 40);
  EXPECT_GT(keys.mainMenuWaits, kKeys / 50);
  EXPECT_GT(keys.errorScreenWaits, kKeys / 250);

  // Every main menu waited at one depth (checked by the watcher), and no
  // wait of the second half lay deeper than the deepest of the first.
  EXPECT_NE(keys.mainMenuDepth, 0u);
  EXPECT_NE(random.maxDepthAtHalf, 0u);
  EXPECT_EQ(keys.maxDepth, random.maxDepthAtHalf);

  // The heap in use at the main menu does not change after a warm-up.
  ASSERT_GE(random.heapAtCheckpoints.size(), 20u);
  const std::size_t settled = random.heapAtCheckpoints[2];
  for (std::size_t i = 2; i < random.heapAtCheckpoints.size(); ++i) {
    EXPECT_EQ(random.heapAtCheckpoints[i], settled) << "checkpoint " << i;
  }
}

}  // namespace
}  // namespace kap::test
