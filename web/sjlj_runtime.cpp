// The runtime that clang's -enable-emscripten-sjlj lowering of setjmp and
// longjmp calls (LLVM 14). Each function that calls setjmp keeps a table of
// the setjmp calls it has made, as (id, label) pairs ended by id 0, and
// makes every call that may longjmp through a small host function,
// invoke_<signature>, which calls it and returns normally when a longjmp
// passes. A longjmp records where it goes in __THREW__ and __threwValue and
// throws a host exception (kap_throw_longjmp); the lowered function reads
// the record after each such call and matches it against its table.
//
// The module itself needs no exception support: the unwinding is the host's.
#include <cstdint>
#include <cstdlib>

namespace {

struct SetjmpEntry {
  std::uint32_t id;
  std::uint32_t label;
};

std::uint32_t lastId = 0;
std::uint32_t tempRet0 = 0;

}  // namespace

extern "C" {

// Where the last longjmp goes (the env it was given, 0 for none) and with
// which value; the lowered code reads them and sets __THREW__ back to 0.
std::uintptr_t __THREW__ = 0;  // NOLINT(bugprone-reserved-identifier)
int __threwValue = 0;          // NOLINT(bugprone-reserved-identifier)

// The host's throw, which its invoke_* functions catch.
[[noreturn]] void kap_throw_longjmp() __attribute__((import_module("env"), import_name("kap_throw_longjmp")));

// The second result of the last saveSetjmp (the table's new size), and of a
// landing (the value longjmp was given).
std::uint32_t getTempRet0() { return tempRet0; }
void setTempRet0(std::uint32_t value) { tempRet0 = value; }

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

// The stack pointer, which a landing saves before its setjmp and sets back
// after a longjmp came.
std::uintptr_t kap_stack_pointer() {
  std::uintptr_t sp = 0;
  __asm__ volatile(".globaltype __stack_pointer, i32\n\tglobal.get __stack_pointer\n\tlocal.set %0" : "=r"(sp));
  return sp;
}

void kap_set_stack_pointer(std::uintptr_t sp) {
  __asm__ volatile(".globaltype __stack_pointer, i32\n\tlocal.get %0\n\tglobal.set __stack_pointer" : : "r"(sp));
}

[[noreturn]] void emscripten_longjmp(std::uintptr_t env, int value) {
  if (__THREW__ == 0) {
    __THREW__ = env;
    __threwValue = value;
  }
  kap_throw_longjmp();
}

}  // extern "C"
