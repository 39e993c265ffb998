// The command line: what each start asks for, and what it writes.
#include "host/arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kap::host {
namespace {

using Action = Start::Action;

// Checks what startFor() makes of an argument list: the action to take and the exact text to
// write. The tests go from no arguments through the known options to unknown ones, whose text must
// be the complaint followed by usageLine(). startWith() lets a test write its list in braces; that
// vector is gone when it returns, but the views in it point at string literals, which last for the
// whole run.
Start startWith(std::vector<std::string_view> args) { return startFor(args); }

TEST(Arguments, WithoutArgumentsTheProgramRunsAndWritesNothing) {
  const Start s = startWith({});
  EXPECT_EQ(s.action, Action::Run);
  EXPECT_EQ(s.text, "");
}

TEST(Arguments, VersionAndHelpAnswer) {
  EXPECT_EQ(startWith({"--version"}).action, Action::Version);
  EXPECT_EQ(startWith({"--version"}).text, "kaptorina 2.1\n");
  const Start help = startWith({"--help"});
  EXPECT_EQ(help.action, Action::Help);
  EXPECT_TRUE(help.text.starts_with("gebruik: kaptorina [--help | --version]\n")) << help.text;
  EXPECT_NE(help.text.find("--version"), std::string::npos);
  EXPECT_TRUE(help.text.ends_with("\n"));
  // The first one decides.
  EXPECT_EQ(startWith({"--help", "--version"}).action, Action::Help);
  // Both orders are tried, so a fixed preference for one option cannot pass.
  EXPECT_EQ(startWith({"--version", "--help"}).action, Action::Version);
}

struct WrongCase {
  std::vector<std::string_view> args;
  std::string line;  // the first line written
};

TEST(Arguments, AnArgumentNotKnownIsAWrongStartThatNamesIt) {
  // Bytes outside printable ASCII come back as \x and two hex digits. The backslash is escaped
  // too, so a typed \x1b cannot be mistaken for a real escape byte. The "31m" is a literal of its
  // own because \x9b would otherwise take in the 3 and the 1 as further hex digits.
  const WrongCase cases[] = {
      {{"-h"}, "kaptorina: onbekend argument '-h'\n"},
      {{"--versie"}, "kaptorina: onbekend argument '--versie'\n"},
      {{""}, "kaptorina: onbekend argument ''\n"},
      {{"--help", "x"}, "kaptorina: onbekend argument 'x'\n"},  // wherever it stands
      {{"--"}, "kaptorina: onbekend argument '--'\n"},
      // Nothing of it reaches a terminal as a control sequence.
      {{"\x1b[2J\x07"}, "kaptorina: onbekend argument '\\x1b[2J\\x07'\n"},
      {{"\xc2\x9b"
        "31m"},
       "kaptorina: onbekend argument '\\xc2\\x9b31m'\n"},
      {{"a\\b"}, "kaptorina: onbekend argument 'a\\x5cb'\n"},
  };
  for (const WrongCase& c : cases) {
    const Start s = startFor(c.args);
    EXPECT_EQ(s.action, Action::WrongArgument) << c.line;
    EXPECT_EQ(s.text, c.line + std::string(usageLine())) << c.line;
  }
  EXPECT_EQ(kWrongArgumentStatus, 2);
}

}  // namespace
}  // namespace kap::host
