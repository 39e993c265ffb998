/*
 * Types lines into the two coil calculation screens and checks what is then on display. Successful
 * cases run the whole program from the title and compare either a full-screen fixture or the one
 * row that holds the result. Failing cases run twice: first the bare screen routine under an armed
 * trap, which gives the error number and the cursor at that moment, then the whole program, which
 * has to arrive at the input-error screen and, after a key, at the main menu.
 */
#include <optional>

#include "coils/coils.hpp"
#include "console/arith.hpp"
#include "console/errors.hpp"
#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

// The lines answer the prompts in order: length, diameter, turns. The menu keys come first in the
// script, so a change in the menus breaks these cases too.
Outcome airCoil(std::initializer_list<std::string_view> lines) {
  ScriptedKeyboard keys;
  fromTitle(keys, "3").typeAtWait("1");
  typeAtWait(keys, lines);
  return runWhole(keys);
}

// The lines answer the prompts in order: frequency, then inductance.
Outcome reactance(std::initializer_list<std::string_view> lines) {
  ScriptedKeyboard keys;
  fromTitle(keys, "3").typeAtWait("2");
  typeAtWait(keys, lines);
  return runWhole(keys);
}

// The fixture covers the parts of the screen that the row checks below do not read.
TEST(CoilScreens, AirCoilScreenAfterTypedValues) { expectScreen(airCoil({"10", "2", "100"}), "coil_air_coil.txt"); }

TEST(CoilScreens, ReactanceScreenAfterTypedValues) { expectScreen(reactance({"50", "1"}), "coil_reactance.txt"); }

// The result line, row 15, for typed lengths, diameters and turns.
TEST(CoilScreens, AirCoilInductance) {
  // The text keeps the number's own blanks: a sign place in front and one blank behind. With " 0 "
  // the row therefore reads "Zelfinductie is  0  µH", with two blanks on both sides of the 0.
  const struct {
    const char *l, *d, *n, *text;
  } cases[] = {
      {"10", "2", "100", " 34.72222137451172 "},
      {"5", "1", "50", " 4.340277671813965 "},
      {"10", "2", "0", " 0 "},
      {"10", "2", "", " 0 "},  // an empty line reads as 0
      {"0", "2", "3", " .5 "},
      {"2.5", "0.8", "37", " 2.932262420654297 "},
      {"-1", "1", "10", "-1.388888835906982 "},
      {"0.5", "3", "1000", " 55555.5546875 "},
      {"100", "0.1", "1", " 9.256174280380947E-007 "},
      {"1e-3", "1e-3", "1", " 6.94444497639779E-006 "},
      {"1", "1e10", "1e10", " 2.777777662164079E+028 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("l=") + c.l + " D=" + c.d + " N=" + c.n);
    const Outcome out = airCoil({c.l, c.d, c.n});
    // The full row is compared, so stray text after the unit fails the case as well.
    EXPECT_EQ(rowText(out.grid, 15), fullRow(std::string("Zelfinductie is ") + c.text + " µH"));
  }
}

// The result line, row 9, for typed frequencies and inductances. 1000 and
// 0.01 tell the 64-bit constant 3.14159 apart from its 32-bit rounding
// (which would give 62.83180236816406).
TEST(CoilScreens, InductiveReactance) {
  // Worked example: 2 × 3.14159 × 50 × 1 = 314.159, which as a 32-bit value prints as
  // 314.1589965820312.
  const struct {
    const char *f, *l, *text;
  } cases[] = {
      {"50", "1", " 314.1589965820312 "},
      {"1000", "0.01", " 62.8317985534668 "},
      {"0", "5", " 0 "},
      {"50", "0", " 0 "},
      {"-50", "1", "-314.1589965820312 "},
      {"60", "-0.25", "-94.24770355224609 "},
      {"1e6", "1e-6", " 6.283179759979248 "},
      {"2.4e9", "3.3e-9", " 49.76278686523438 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("f=") + c.f + " L=" + c.l);
    const Outcome out = reactance({c.f, c.l});
    EXPECT_EQ(rowText(out.grid, 9), fullRow(std::string("Reactantie in Ω is: ") + c.text));
  }
}

// A failing case, with the screen routine run under an armed trap: the
// error it raised and the screen as it stood at that moment.
struct Failure {
  // Empty when the screen routine returned without a failure.
  std::optional<ErrorNumber> error;
  Outcome screen;
};

// The failure is caught inside the lambda, so drive still hands back the screen as the failing
// statement left it.
Failure runUntilFailure(void (*screen)(), std::initializer_list<std::string_view> lines) {
  ScriptedKeyboard keys;
  typeAtWait(keys, lines);
  std::optional<ErrorNumber> error;
  Outcome out = drive(keys, [&] {
    startConsole();
    setColor(10, 0);
    armErrorTrap(showInputErrorScreen);
    try {
      screen();
    } catch (const TrappedFailure& f) {
      error = f.error;
    }
  });
  return {error, out};
}

// Looks at one row at a time, so a text that runs over a row's end is not found.
bool screenShows(const Outcome& out, std::string_view text) {
  for (int row = 1; row <= kRows; ++row) {
    if (rowText(out.grid, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The lines member does not own its strings. The array behind it lives as long as the call that
// spells out the cases, so a case must not be kept beyond that call.
struct ErrorCase {
  const char* name;
  std::initializer_list<std::string_view> lines;
  ErrorNumber error;
  int cursorRow;  // where the screen stood when it failed
};

// The choice has to be the coil-menu key of the same screen, since the first run calls the routine
// directly and the second reaches it through the menu.
void checkFailures(void (*screen)(), char choice, std::string_view resultLabel,
                   std::initializer_list<ErrorCase> cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure comes before the blank line under the prompts: no result.
    const Failure f = runUntilFailure(screen, c.lines);
    // An assertion, because the next line reads the optional's value.
    ASSERT_TRUE(f.error.has_value());
    EXPECT_EQ(static_cast<int>(*f.error), static_cast<int>(c.error));
    EXPECT_EQ(f.screen.cursor, (Cursor{c.cursorRow, 1, false}));
    EXPECT_FALSE(screenShows(f.screen, resultLabel));

    // Through the program: the input-error screen, then the main menu.
    ScriptedKeyboard keys;
    fromTitle(keys, "3").typeAtWait(std::string(1, choice));
    typeAtWait(keys, c.lines);
    // Copied before the first run, so that the second run starts from the full script plus one
    // more key.
    ScriptedKeyboard afterKey = keys;
    expectScreen(runWhole(keys), "shell_input_error.txt");
    afterKey.typeAtWait("k");
    expectScreen(runWhole(afterKey), "shell_main_menu.txt");
  }
}

// A zero divisor comes from l = D = 0, from D = -3 l, or from lines that read as 0. The quotient
// case has D²N² = 1e80, far beyond the 32-bit limit of about 3.4E38.
TEST(CoilScreens, AirCoilFailuresShowNoResultAndLeadToTheInputErrorScreen) {
  checkFailures(showAirCoilInductance, '1', "Zelfinductie",
                {
                    {"l and D zero", {"0", "0", "5"}, ErrorNumber::DivisionByZero, 14},
                    {"zero by zero", {"0", "0", "0"}, ErrorNumber::DivisionByZero, 14},
                    {"D = -3 l", {"1", "-3", "7"}, ErrorNumber::DivisionByZero, 14},
                    {"no numbers for l and D", {"abc", "xyz", "3"}, ErrorNumber::DivisionByZero, 14},
                    {"empty lines", {"", "", ""}, ErrorNumber::DivisionByZero, 14},
                    {"quotient too large", {"1", "1e20", "1e20"}, ErrorNumber::Overflow, 14},
                    {"typed length too large", {"1E39"}, ErrorNumber::Overflow, 12},
                    {"typed turns too large", {"1", "1", "-5E38"}, ErrorNumber::Overflow, 14},
                });
}

// The typed values 1e38 and 10 each fit in 32 bits, but 2 × 3.14159 × 1e39 does not. 3.5E38 is
// refused as soon as it is typed, one row earlier.
TEST(CoilScreens, ReactanceOverflowShowsNoResultAndLeadsToTheInputErrorScreen) {
  checkFailures(showInductiveReactance, '2', "Reactantie in",
                {
                    {"product too large", {"1e38", "10"}, ErrorNumber::Overflow, 8},
                    {"negative product too large", {"-3e38", "1"}, ErrorNumber::Overflow, 8},
                    {"typed frequency too large", {"3.5E38"}, ErrorNumber::Overflow, 7},
                });
}

}  // namespace
}  // namespace kap::test
