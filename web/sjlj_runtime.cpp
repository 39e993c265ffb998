// The runtime that clang's -wasm-enable-sjlj lowering of setjmp/longjmp
// calls (LLVM 14): each function that calls setjmp keeps a table of the
// setjmp calls it has made, as (id, label) pairs ended by id 0, and a
// longjmp throws a WebAssembly exception with the __c_longjmp tag, which
// the lowered function catches and matches against its table.
//
// This file must itself be compiled with -mllvm -wasm-enable-sjlj, so that
// the tag it throws is the one the lowered functions catch.
#include <cstdint>
#include <cstdlib>

namespace {

struct SetjmpEntry {
  std::uint32_t id;
  std::uint32_t label;
};

std::uint32_t lastId = 0;
std::uint32_t tempRet0 = 0;

struct LongjmpArgs {
  void* env;
  int value;
};
LongjmpArgs longjmpArgs;

}  // namespace

extern "C" {

// The second result of the last saveSetjmp: the table's new size.
std::uint32_t getTempRet0() { return tempRet0; }

// Records a setjmp: gives env a new id and enters (id, label) into the
// table of `size` entries (one more is allocated for the end mark), growing
// it when full. Returns the table, its size through getTempRet0.
SetjmpEntry* saveSetjmp(std::uint32_t* env, std::uint32_t label, SetjmpEntry* table, std::uint32_t size) {
  *env = ++lastId;
  std::uint32_t i = 0;
  while (i < size && table[i].id != 0) ++i;
  if (i == size) {
    size *= 2;
    table = static_cast<SetjmpEntry*>(std::realloc(table, sizeof(SetjmpEntry) * (size + 1)));
    if (table == nullptr) std::abort();
  }
  table[i] = SetjmpEntry{*env, label};
  table[i + 1].id = 0;
  tempRet0 = size;
  return table;
}

// The label of the setjmp with this id in the table, 0 when it is not there.
std::uint32_t testSetjmp(std::uint32_t id, const SetjmpEntry* table, std::uint32_t size) {
  for (std::uint32_t i = 0; i < size && table[i].id != 0; ++i) {
    if (table[i].id == id) return table[i].label;
  }
  return 0;
}

[[noreturn]] void __wasm_longjmp(void* env, int value) {
  longjmpArgs = LongjmpArgs{env, value};
  __builtin_wasm_throw(1, &longjmpArgs);
}

}  // extern "C"
