#pragma once
// Counts the allocations of the test program (operator new is replaced in
// AllocationCounter.cpp), so that a test can show that code allocates nothing.
namespace corvane::testing {

long allocationCount();

} // namespace corvane::testing
