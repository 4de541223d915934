// The program's replacement operator new and delete (see
// allocation_failure.h). Both forward to malloc and free, so that new and
// delete stay paired under the sanitizers.
#include "allocation_failure.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

struct Window {
  bool armed;
  std::size_t count;
  std::size_t failAt;
  bool otherError;
};
thread_local Window window = {false, 0, 0, false};

// True when this allocation is the one to fail.
bool failsNow() {
  if (!window.armed) return false;
  return ++window.count == window.failAt;
}

void* allocate(std::size_t size) {
  if (failsNow()) {
    if (window.otherError) throw std::length_error("injected");
    throw std::bad_alloc();
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* allocateOrNull(std::size_t size) noexcept {
  if (failsNow()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace allocation_failure {

void arm(std::size_t failAt, bool otherError) { window = {true, 0, failAt, otherError}; }

std::size_t disarm() {
  window.armed = false;
  return window.count;
}

}  // namespace allocation_failure

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
