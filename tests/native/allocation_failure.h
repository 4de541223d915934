// Fails a chosen allocation of the calling thread: the program's operator
// new counts the allocations made between arm() and disarm() on the thread
// that armed it and throws std::bad_alloc (or answers null, for the nothrow
// forms) at the one numbered `failAt`. Other threads, and the same thread
// outside the window, allocate as usual.
#pragma once

#include <cstddef>

namespace allocation_failure {

// Starts counting; the allocation numbered `failAt` (from 1) fails, none
// when it is 0. With `otherError` it throws std::length_error instead of
// std::bad_alloc: an exception of another kind from deep inside a call.
void arm(std::size_t failAt, bool otherError = false);
// Stops counting and answers how many allocations were asked for.
std::size_t disarm();

}  // namespace allocation_failure
