// The platform layer the program runs on: the Windows console on Windows,
// a Unix terminal everywhere else. Both have the same shape: display(),
// keyboard(), and restore() to hand the screen and keyboard back.
#pragma once

#ifdef _WIN32
#include "windows/windows_console.hpp"
namespace kap {
using Platform = win::WindowsConsole;
}
#else
#include "terminal/terminal.hpp"
namespace kap {
using Platform = term::Terminal;
}
#endif
