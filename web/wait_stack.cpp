// Where the host keeps the program's call stack while a key wait has paused
// it (binaryen's Asyncify saves it there and reads it back when a key
// comes). The host finds it by its exported address and takes its size as
// 32 KiB (web/page/wasi_host.js); it lies among the program's own data,
// where the allocator never hands it out. A wait in the walk through every
// screen saves under 400 bytes.
#include <cstddef>

extern "C" {
alignas(16) unsigned char kap_wait_stack[std::size_t{32} * 1024];
}
