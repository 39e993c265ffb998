// The platform layer the program runs on: the Windows console on Windows,
// the page's terminal on WebAssembly, a Unix terminal everywhere else. All
// have the same shape: display(), keyboard(), and restore() to hand the
// screen and keyboard back.
#pragma once

#if defined(_WIN32)
#include "windows/console.hpp"
namespace kap {
using Platform = win::Console;
}
#elif defined(__wasi__)
#include "web/terminal.hpp"
namespace kap {
using Platform = web::Terminal;
}
#else
#include "terminal/terminal.hpp"
namespace kap {
using Platform = term::Terminal;
}
#endif
