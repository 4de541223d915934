// The library's boundary: nothing thrown inside it reaches its caller.
//
// Every exported function (the i2_ functions through serve(), the machine
// and test controls directly) runs its body in guard(), which turns a C++
// exception into the failure answer the function gives: a failed
// allocation into status::kNoMemory, anything else into
// status::kInternal. The library's own error paths do not throw at all (the
// JSON and machine readers answer instead), so that they also work where
// exceptions cannot be caught, as in a Windows process that loaded another
// copy of the MinGW runtime first.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "vormex/status.h"

namespace vx {

// `body()`, or `failure` when it threw; for a status-returning body the
// failure is the status that says what was thrown.
template <class R, class Body>
R guard(R failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    if constexpr (std::is_same_v<R, i2_status>) return status::kNoMemory;
    return failure;
  } catch (...) {
    return failure;
  }
}

// A status-returning body: kInternal when it threw anything but bad_alloc.
template <class Body>
i2_status guard(Body&& body) noexcept {
  return guard<i2_status>(status::kInternal, std::forward<Body>(body));
}

// A body that answers nothing.
template <class Body>
void guardVoid(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace vx
