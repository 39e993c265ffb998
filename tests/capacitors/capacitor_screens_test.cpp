// Each capacitor menu and screen, reached from the title screen, against
// its fixture: glyphs, colours and cursor, cell by cell.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string_view>
#include <vector>

#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

// Drives the whole program from the title screen to one capacitor menu or screen per case and
// compares what it leaves on the display with a stored fixture. A case supplies the keys that lead
// from the capacitor menu to its screen and the lines its prompts then read, so the keys must be
// scripted before the lines.
struct ScreenCase {
  const char* fixture;
  const char* menuKeys;                 // after main-menu key "2"
  // Views, not copies: the text must outlive the case, as the string literals below do.
  std::vector<std::string_view> typed;  // lines typed into the screen
};

// Found by googletest through argument-dependent lookup, so it must stay in the namespace of
// ScreenCase; failures then name the fixture.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.fixture; }

class CapacitorScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CapacitorScreen, MatchesFixture) {
  const ScreenCase& c = GetParam();
  ScriptedKeyboard keys;
  fromTitle(keys, "2").typeAtWait(c.menuKeys);
  typeAhead(keys, c.typed);
  const Outcome out = runWhole(keys);
  // Fatal, so a run that ended is not compared with the fixture as well.
  ASSERT_FALSE(out.runEnded);
  // A key left over means the program stopped short of the input the case scripted.
  EXPECT_EQ(keys.remaining(), 0u);
  expectScreen(out, c.fixture);
}

// Menu keys "41" pass through the table menu: "4" opens it, "1" picks the tantalum table.
INSTANTIATE_TEST_SUITE_P(Fixtures, CapacitorScreen,
                         ::testing::Values(ScreenCase{"capacitor_menu.txt", "", {}},
                                           ScreenCase{"capacitor_table_menu.txt", "4", {}},
                                           ScreenCase{"capacitor_tantalum_table.txt", "41", {}},
                                           ScreenCase{"capacitor_ceramic_table.txt", "42", {}},
                                           ScreenCase{"capacitor_plastic_film_table.txt", "43", {}},
                                           ScreenCase{"capacitor_series.txt", "1", {"100", "47"}},
                                           // the capacitance prompt is the one followed by "? "
                                           ScreenCase{"capacitor_reactance.txt", "2", {"50", "10e-6"}},
                                           ScreenCase{"capacitor_rc.txt", "3", {"1e3", "1e-6"}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& param) {
                           std::string name = param.param.fixture;
                           // Googletest allows no dot in a test name, so "capacitor_rc.txt"
                           // becomes "capacitor_rc"; names must also be unique, so two cases
                           // cannot share a fixture.
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

}  // namespace
}  // namespace kap::test
