/*
 * Replaces the process's C allocation functions and C++ allocation operators with wrappers that
 * add each request to per-thread totals while that thread's switch is on, then hand it to glibc.
 * startCounting clears the totals and sets the switch; stopCounting clears the switch and returns
 * the totals. Because this state is thread-local, both must run on the thread that does the
 * measured work, and no locking is needed. Releases pass straight through, so the figures are
 * gross requests, not memory still held.
 */
#include "alloc_count.h"

#include <new>

// glibc's allocator under its internal names: the definitions below count,
// then hand over to these.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;
void __libc_free(void* p) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
}

namespace {

// Plain initial-exec thread-locals: usable from the first allocation of a
// thread, with no constructor to run.
__thread bool tCounting __attribute__((tls_model("initial-exec"))) = false;
__thread std::uint64_t tCalls __attribute__((tls_model("initial-exec"))) = 0;
__thread std::uint64_t tBytes __attribute__((tls_model("initial-exec"))) = 0;

// Runs before the request is made, so it records the size asked for, without the allocator's
// rounding, and counts a request that then fails.
inline void note(std::size_t size) {
  if (tCounting) {
    ++tCalls;
    tBytes += size;
  }
}

// Goes to glibc directly, not through malloc below, which would count the request twice. operator
// new(0) must give a non-null pointer, so it asks for 1 byte but records 0.
void* allocate(std::size_t size) {
  note(size);
  return __libc_malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::size_t alignment) {
  note(size);
  return __libc_memalign(alignment, size == 0 ? 1 : size);
}

}  // namespace

namespace bench {

void startCounting() {
  tCalls = 0;
  tBytes = 0;
  tCounting = true;
}

AllocCount stopCounting() {
  tCounting = false;
  return {tCalls, tBytes};
}

}  // namespace bench

extern "C" {

__attribute__((visibility("default"))) void* malloc(std::size_t size) noexcept {
  note(size);
  return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(std::size_t count, std::size_t size) noexcept {
  // One call for the whole block: calloc(4, 8) adds 1 call and 32 bytes.
  note(count * size);
  return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* p, std::size_t size) noexcept {
  // The full new size counts, not the growth: going from 100 to 150 bytes adds 150.
  note(size);
  return __libc_realloc(p, size);
}

__attribute__((visibility("default"))) void free(void* p) noexcept { __libc_free(p); }

}  // extern "C"

// operator new and delete, so that allocations of C++ code count once and
// by their own size.
void* operator new(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  void* p = allocateAligned(size, static_cast<std::size_t>(a));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateAligned(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateAligned(size, static_cast<std::size_t>(a));
}
// The size and alignment arguments of the forms below are dropped, since __libc_free takes blocks
// from both __libc_malloc and __libc_memalign.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
