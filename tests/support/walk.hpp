// The walk through every screen of the program, read from its data file,
// tests/fixtures/walk.txt (the format is described at its top). One walk
// for the walk test, the screen-walk test and the benchmarks, and, read by
// tests/e2e/walkfile.py, for the end-to-end walks and bench/pty_measure.py.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.hpp"

namespace kap::test {

struct WalkStep {
  std::vector<Key> keys;  // in order, each pressed once the program waits for a key
  std::string screen;     // the fixture the step leads to; empty if none is named
  std::string label;      // what the step presses: "key 5", "line 109<BSpace>0"
};

// The key a name of the walk stands for, as the terminal layer decodes the
// bytes that key sends; nothing for an unknown name.
inline std::optional<Key> walkKey(std::string_view name) {
  if (name.size() == 1) return Key{static_cast<std::uint8_t>(name[0]), 0};
  if (name == "Enter") return Key{13, 28};
  if (name == "Space") return Key{' ', 0};
  if (name == "BSpace") return Key{8, 14};
  if (name == "Escape") return Key{27, 1};
  if (name == "Left") return Key{0, scan::kLeft};
  if (name == "F1") return Key{0, scan::kF1};
  return std::nullopt;
}

namespace detail {

[[noreturn]] inline void badWalkLine(int number, const std::string& line) {
  throw std::runtime_error("walk.txt line " + std::to_string(number) + ": cannot read \"" + line + "\"");
}

// The words of a line; a word in double quotes may hold blanks.
inline std::vector<std::string> walkWords(const std::string& line, int number) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
    } else if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) badWalkLine(number, line);
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const std::size_t end = std::min(line.find(' ', i), line.size());
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

}  // namespace detail

// The steps that press keys, in order ("start" presses none).
inline std::vector<WalkStep> readWalk(const std::string& path = std::string(KAP_FIXTURE_DIR) + "/walk.txt") {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<WalkStep> steps;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> w = detail::walkWords(line, number);
    WalkStep step;
    if (w[0] == "start" && w.size() == 2) {
      continue;  // the screen before the first key: nothing to press
    } else if (w[0] == "key" && (w.size() == 2 || w.size() == 3)) {
      const std::optional<Key> key = walkKey(w[1]);
      if (!key) detail::badWalkLine(number, line);
      step.keys.push_back(*key);
      if (w.size() == 3) step.screen = w[2];
      step.label = "key " + w[1];
    } else if (w[0] == "line" && (w.size() == 3 || w.size() == 4)) {
      const std::string& text = w[2];
      for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view name(&text[i], 1);
        if (text[i] == '<') {
          const std::size_t end = text.find('>', i);
          if (end == std::string::npos) detail::badWalkLine(number, line);
          name = std::string_view(text).substr(i + 1, end - i - 1);
          i = end;
        }
        const std::optional<Key> key = walkKey(name);
        if (!key) detail::badWalkLine(number, line);
        step.keys.push_back(*key);
      }
      step.keys.push_back(*walkKey("Enter"));
      if (w.size() == 4) step.screen = w[3];
      step.label = "line " + text;
    } else {
      detail::badWalkLine(number, line);
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// The screen the walk starts with: the fixture its "start" line names.
inline std::string readWalkStart(const std::string& path = std::string(KAP_FIXTURE_DIR) + "/walk.txt") {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> w = detail::walkWords(line, number);
    if (w[0] == "start" && w.size() == 2) return w[1];
    detail::badWalkLine(number, line);  // the start comes before every key
  }
  throw std::runtime_error(path + " names no start screen");
}

}  // namespace kap::test
