/*
 * Turns the argument list into an action and the text to print, leaving the writing and the exit
 * status to the caller.
 */
#include "host/arguments.hpp"

#include <algorithm>

namespace kap::host {
namespace {

constexpr std::string_view kUsage = "gebruik: kaptorina [--help | --version]\n";

constexpr std::string_view kHelp =
    "Rekenhulp en naslagkaart voor weerstanden, condensatoren en spoelen.\n"
    "Zonder argumenten neemt het programma het scherm van de terminal over.\n"
    "\n"
    "  --help     toont deze uitleg\n"
    "  --version  toont de versie\n";

}  // namespace

std::string_view usageLine() { return kUsage; }

std::string shownArgument(std::string_view arg) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string shown;
  for (const char ch : arg) {
    // Unsigned, because a negative char would make the shift below give a negative index.
    const auto byte = static_cast<unsigned char>(ch);
    // The backslash is escaped too, as \x5c, so a typed \x1b cannot pass for the escaped byte
    // 0x1B.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += ch;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    }
  }
  return shown;
}

Start startFor(std::span<const std::string_view> args) {
  const auto unknown =
      std::find_if(args.begin(), args.end(), [](std::string_view a) { return a != "--help" && a != "--version"; });
  if (unknown != args.end()) {
    std::string text = "kaptorina: onbekend argument '" + shownArgument(*unknown) + "'\n";
    text += kUsage;
    return {Start::Action::WrongArgument, text};
  }
  // front() needs a non-empty list, so this test comes first.
  if (args.empty()) return {};
  if (args.front() == "--help") return {Start::Action::Help, std::string(kUsage) + std::string(kHelp)};
  // Only --version can be left, as the search above ruled out unknown arguments.
  return {Start::Action::Version, "kaptorina " KAP_VERSION "\n"};
}

}  // namespace kap::host
