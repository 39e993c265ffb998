// The two non-local exits of the program: a trapped failure, from raiseError
// to the main menu's loop, and the end of the run, from endRun to main.
//
// Where the compiler has C++ exceptions they are exceptions (TrappedFailure
// and RunEnded), which the tests catch. On a target without them
// (WebAssembly with Debian's runtime) they are setjmp/longjmp: a landing is
// set where the exit ends and longjmp goes there. A longjmp is only sound
// when every object in the frames it leaves is trivially destructible; the
// code between the exits and their landings keeps to that, and the types
// that live there say so with kLeftWithoutCleanup (static assertions next
// to each of them).
#pragma once

#include <type_traits>

namespace kap {

// Thrown by endRun: the run is over.
struct RunEnded {};

// True when objects of these types may be left by a non-local exit.
template <class... T>
inline constexpr bool kLeftWithoutCleanup = (std::is_trivially_destructible_v<T> && ...);

}  // namespace kap

// WASI's C++ runtime has no exceptions (no __cxa_throw, no unwinder), yet
// clang still accepts try and catch there and drops the catch blocks; a
// throw left in that build fails to link.
#if defined(__cpp_exceptions) && !defined(__wasi__)
#define KAP_EXITS_BY_EXCEPTION 1
#else
#define KAP_EXITS_BY_EXCEPTION 0
#endif

#if KAP_EXITS_BY_EXCEPTION

namespace kap {

// Runs body; true when a trapped failure left it.
template <class Failure, class Body>
bool landIfLeft(Body&& body) {
  try {
    body();
  } catch (const Failure&) {
    return true;
  }
  return false;
}

template <class Failure>
[[noreturn]] void leaveTo(const Failure& f) {
  throw f;
}

}  // namespace kap

#else  // no exceptions: setjmp/longjmp

#include <cstdint>

// wasi-libc has no <setjmp.h>; clang's -enable-emscripten-sjlj lowers calls
// of these two names, with the runtime in web/sjlj_runtime.cpp. A longjmp
// skips the epilogues that would give back the stack of the frames it
// leaves: the landing sets the stack pointer back itself.
extern "C" {
int setjmp(std::uint32_t* env) __attribute__((returns_twice));
[[noreturn]] void longjmp(std::uint32_t* env, int value);
std::uintptr_t kap_stack_pointer();
void kap_set_stack_pointer(std::uintptr_t sp);
}

namespace kap {
namespace detail {
// The innermost landing for each kind of exit; null while none is set.
template <class Failure>
inline std::uint32_t* landing = nullptr;
}  // namespace detail

template <class Failure, class Body>
bool landIfLeft(Body&& body) {
  static_assert(kLeftWithoutCleanup<std::remove_cvref_t<Body> >);
  std::uint32_t here[2] = {};
  std::uint32_t* const outer = detail::landing<Failure>;
  const std::uintptr_t stack = kap_stack_pointer();
  if (setjmp(here) != 0) {
    kap_set_stack_pointer(stack);
    detail::landing<Failure> = outer;
    return true;
  }
  detail::landing<Failure> = here;
  body();
  detail::landing<Failure> = outer;
  return false;
}

template <class Failure>
[[noreturn]] void leaveTo(const Failure&) {
  static_assert(kLeftWithoutCleanup<Failure>);
  if (detail::landing<Failure> == nullptr) __builtin_trap();  // an exit with nowhere to go
  longjmp(detail::landing<Failure>, 1);
}

}  // namespace kap

#endif
