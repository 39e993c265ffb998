// Where the host keeps the program's call stack while a key wait has paused
// it (binaryen's Asyncify saves it there and reads it back when a key
// comes). The host finds it by its exported address; it lies among the
// program's own data, where the allocator never hands it out.
#include <cstddef>

extern "C" {
alignas(16) unsigned char kap_wait_stack[std::size_t{32} * 1024];
}
