#pragma once
// Inside CardFormats: the seam through which tests make the node builder's
// allocations fail.
namespace velmar::cards::testing {

// The next `count` allocations of the node builder on this thread succeed and
// every one after them fails; a negative count ends the failures.
void FailAllocationsAfter(int count);

}  // namespace velmar::cards::testing
