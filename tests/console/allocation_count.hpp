// Counts the allocations of the whole test program, so that a test can
// show that a routine allocates nothing.
#pragma once

namespace kap::test {

long allocationCount();

}  // namespace kap::test
