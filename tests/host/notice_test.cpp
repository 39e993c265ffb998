// How the too-small notice breaks into lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/notice.hpp"

namespace kap::host {
namespace {

// Runs wrapNotice() on the one fixed notice in windows of different sizes and compares the
// complete list of lines. Each WrapCase row gives a window and its lines, and becomes a test of
// its own through the parameterised fixture.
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

// The notice is 47 characters but 48 bytes in UTF-8, so the row at 47 columns shows that
// characters are counted. A word wider than the window loses its tail: at 4 columns "venster"
// leaves "vens". The row name becomes part of the test name, so it must be unique and hold no
// spaces.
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

}  // namespace
}  // namespace kap::host
