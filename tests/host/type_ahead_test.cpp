// The type-ahead every platform layer feeds: the order of keys and the
// break key, the hold behind the too-small notice, and the limit.
#include "host/type_ahead.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

namespace kap::host {
namespace {

// A case is a script of what happens, one character a step:
//   a letter or digit  that key is read
//   !                  the break key is read
//   (space)            a new batch begins: what follows arrived later
//   <                  the console takes a key
//   H / h              the keys are held from now on / no longer
//   x                  the queued keys are dropped
// and the trace it gives: each key taken ('_' where none was handed out),
// and '!' wherever the break came due.
struct OrderCase {
  const char* name;
  const char* script;
  const char* trace;
};

std::string run(const char* script) {
  TypeAhead q;
  std::string trace;
  q.startBatch();
  for (const char* s = script; *s != '\0'; ++s) {
    switch (*s) {
      case '!': q.addBreak(); break;
      case ' ': q.startBatch(); break;
      case 'H': q.hold(true); break;
      case 'h': q.hold(false); break;
      case 'x': q.clear(); break;
      case '<': {
        const auto key = q.take();
        trace += key ? static_cast<char>(key->code) : '_';
        break;
      }
      default: q.add(Key{static_cast<std::uint8_t>(*s), 0}); break;
    }
    if (q.takeBreak()) trace += '!';
  }
  return trace;
}

class BreakOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BreakOrder, TheBreakComesDueInItsPlace) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(run(c.script), c.trace) << "script \"" << c.script << "\"";
}

INSTANTIATE_TEST_SUITE_P(Scripts, BreakOrder,
                         ::testing::Values(
                             // A break in a batch of its own counts at once, whatever is queued;
                             // the keys stay queued and it counts only once.
                             OrderCase{"AloneWithNothingQueued", "!<", "!_"},
                             OrderCase{"AloneBehindKeysOfEarlierBatches", "abcde !<<", "!ab"},
                             // Behind keys of its own batch: once they (and every key queued
                             // before them) are taken; the keys after it stay queued.
                             OrderCase{"BehindTheKeysOfItsBatch", "12!3<<<<", "12!3_"},
                             OrderCase{"BehindItsBatchAndEverythingBefore", "a bc!<<<<", "abc!_"},
                             OrderCase{"SeenWhileTheKeyBeforeItIsTaken", "a< b!c<<", "ab!c"},
                             OrderCase{"ASecondBreakKeepsThePlaceOfTheFirst", "a!bcd!<<", "a!b"},
                             OrderCase{"TakingResumesTheOrderAfterAHold", "H1h2!<<<", "12!_"},
                             // Dropping the queue leaves nothing to wait for.
                             OrderCase{"DroppedQueueLetsAWaitingBreakCount", "12!x<", "!_"},
                             OrderCase{"DroppedQueueWithNoBreakWaiting", "12x<", "_"},
                             // Held keys are not taken; a break counts at once, also one that
                             // arrived in one batch behind a key typed before it.
                             OrderCase{"HeldKeysAreNotTaken", "H12<<h<<<", "__12_"},
                             OrderCase{"HeldBreakBehindAKeyOfItsBatch", "H 7!", "!"},
                             OrderCase{"HeldBreakBehindKeysOfItsBatchBeforeTheHold", "12 H34!", "!"},
                             OrderCase{"HeldBreakAlone", "12 H!", "!"},
                             OrderCase{"AWaitingBreakCountsWhenTheHoldBegins", "12!H<h<<", "!_12"},
                             OrderCase{"AHoldWithNoBreakWaitingStartsNone", "12H h<", "1"}),
                         [](const ::testing::TestParamInfo<OrderCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(TypeAheadLimit, KeysPastTheLimitAreDroppedAndTheReadIsBoundedByTheRoom) {
  TypeAhead q;
  EXPECT_EQ(q.readLimit(), TypeAhead::kLimit);
  EXPECT_EQ(q.readLimit(1), TypeAhead::kLimit - 1) << "a key still owed by an open sequence takes a place";
  q.add(Key{'1', 2});
  q.add(Key{'2', 3}, 2);
  EXPECT_EQ(q.size(), 3u);
  EXPECT_EQ(q.readLimit(), TypeAhead::kLimit - 3);
  q.add(Key{'z', 44}, 10000);  // an auto-repeat count beyond the limit
  EXPECT_EQ(q.size(), TypeAhead::kLimit);
  EXPECT_TRUE(q.full());
  EXPECT_EQ(q.readLimit(), 0u);
  EXPECT_EQ(q.take(), (Key{'1', 2}));
  EXPECT_EQ(q.readLimit(), 1u);
  EXPECT_EQ(q.readLimit(1), 0u);
  EXPECT_EQ(q.readLimit(2), 0u);
  // Held, everything is read and what does not fit is dropped.
  q.hold(true);
  EXPECT_EQ(q.readLimit(1), std::numeric_limits<std::size_t>::max());
  q.add(Key{'y', 21}, 5);
  EXPECT_EQ(q.size(), TypeAhead::kLimit);
  q.hold(false);
  EXPECT_EQ(q.take(), (Key{'2', 3})) << "the oldest keys stay";
  q.clear();
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.takeBreak());
}

// A layer reads no more than readLimit() allows and leaves the rest of its
// input where it waits: a paste far larger than the limit, read while the
// console takes a key now and then, arrives whole and in order, the break
// behind it at its end.
TEST(TypeAheadLimit, APasteLargerThanTheLimitLosesNoKeyWhenReadInParts) {
  std::string input;
  for (int i = 0; i < 4200; ++i) input += static_cast<char>('0' + i % 10);
  input += "\r!";
  TypeAhead q;
  std::size_t next = 0;  // the first byte not read yet
  std::string taken;
  bool breakDue = false;
  while (next < input.size() || !q.empty()) {
    const std::size_t n = std::min(q.readLimit(), input.size() - next);
    q.startBatch();
    for (std::size_t i = 0; i < n; ++i, ++next) {
      if (input[next] == '!') {
        q.addBreak();
      } else {
        q.add(Key{static_cast<std::uint8_t>(input[next]), 0});
      }
    }
    EXPECT_LE(q.size(), TypeAhead::kLimit);
    breakDue = q.takeBreak() || breakDue;
    for (int i = 0; i < 1000; ++i) {  // the console is slower than the paste
      if (const auto key = q.take()) taken += static_cast<char>(key->code);
      if (q.takeBreak()) {
        EXPECT_EQ(taken.size(), input.size() - 1) << "due only once every key before it is taken";
        breakDue = true;
      }
    }
  }
  EXPECT_EQ(taken, input.substr(0, input.size() - 1));
  EXPECT_TRUE(breakDue);
}

}  // namespace
}  // namespace kap::host
