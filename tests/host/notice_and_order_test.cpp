// Two small rules of the terminal layer, without a terminal: how the
// too-small notice breaks into lines, and when a quit key counts that was
// typed behind other keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/notice.hpp"
#include "host/quit_key_order.hpp"

namespace kap::host {
namespace {

struct WrapCase {
  const char* name;
  int cols;
  int rows;
  std::vector<std::string> lines;
};

class NoticeWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(NoticeWrap, LinesFitTheWindow) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(wrapNotice(kTooSmallNotice, c.cols, c.rows), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NoticeWrap,
    ::testing::Values(
        WrapCase{"OneLineWithPlainSpaces", 79, 24, {"Maak het venster minstens 80 \u00D7 24 tekens groot."}},
        WrapCase{"ExactWidthStaysOneLine", 47, 1, {"Maak het venster minstens 80 \u00D7 24 tekens groot."}},
        WrapCase{"OneColumnLessWraps", 46, 3, {"Maak het venster minstens 80 \u00D7 24 tekens", "groot."}},
        WrapCase{"NoBreakSpacesHoldTogether", 20, 5, {"Maak het venster", "minstens 80 \u00D7 24", "tekens groot."}},
        WrapCase{"LinesPastTheLastRowLeftOut", 5, 2, {"Maak", "het"}},
        // Cut by characters, never inside the two bytes of the times sign.
        WrapCase{"WideWordCutByCharacters", 4, 9, {"Maak", "het", "vens", "mins", "80 \u00D7", "teke", "groo"}},
        WrapCase{"OneCell", 1, 1, {"M"}}, WrapCase{"NothingBelowOne", 0, 0, {"M"}}),
    [](const ::testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

TEST(QuitKeyOrder, AQuitKeyAloneCountsAtOnceWhateverIsQueued) {
  QuitKeyOrder order;
  EXPECT_TRUE(order.quitKeyRead(0, 0));
  EXPECT_TRUE(order.quitKeyRead(5, 5)) << "keys queued by earlier reads do not hold it back";
  EXPECT_FALSE(order.waiting());
  EXPECT_FALSE(order.keyTaken());
}

TEST(QuitKeyOrder, WaitsUntilEveryKeyQueuedBeforeItIsTaken) {
  QuitKeyOrder order;
  // One key queued before the read, two more came in it before the quit key.
  EXPECT_FALSE(order.quitKeyRead(1, 3));
  EXPECT_TRUE(order.waiting());
  EXPECT_FALSE(order.keyTaken());
  EXPECT_FALSE(order.keyTaken());
  EXPECT_TRUE(order.keyTaken()) << "the third key taken lets it count";
  EXPECT_FALSE(order.waiting());
  EXPECT_FALSE(order.keyTaken()) << "it counts once";
}

TEST(QuitKeyOrder, ASecondQuitKeyDoesNotMoveTheFirstOnesPlace) {
  QuitKeyOrder order;
  EXPECT_FALSE(order.quitKeyRead(0, 1));
  EXPECT_FALSE(order.quitKeyRead(0, 4));
  EXPECT_TRUE(order.keyTaken()) << "counts behind the one key typed before the first";
}

TEST(QuitKeyOrder, DroppingTheQueueLetsAWaitingQuitKeyCount) {
  QuitKeyOrder order;
  EXPECT_FALSE(order.queueDropped()) << "nothing waited";
  EXPECT_FALSE(order.quitKeyRead(0, 2));
  EXPECT_TRUE(order.queueDropped());
  EXPECT_FALSE(order.waiting());
  EXPECT_FALSE(order.keyTaken());
}

}  // namespace
}  // namespace kap::host
