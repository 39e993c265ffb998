// Counts the allocations of the whole test program, so that a test can
// show that a routine allocates nothing, or that it leaves nothing behind.
#pragma once

namespace kap::test {

// Allocations made so far.
long allocationCount();

// Allocations made and not yet released.
long liveAllocations();

}  // namespace kap::test
