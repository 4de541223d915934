// The library's lock: any number of calls that only read the machine at
// once, or one call that may change it.
//
// A reader counts itself in the counter of its thread's slot, each slot on
// a cache line of its own, so that readers on different cores never write
// to one word: reads scale with threads where one mutex (or a reader count
// that every reader increments) makes each call wait for the cache line.
// A writer takes the writers' mutex, raises its flag and waits until every
// slot is empty; a reader that finds the flag raised steps back and waits
// on the writers' mutex until the writer is done. Not recursive.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vx {

class CallLock {
 public:
  static constexpr std::size_t kSlots = 32;

  // The slot of the calling thread, fixed for its life: threads take the
  // slots in turn.
  static std::size_t slot() {
    static std::atomic<std::size_t> next{0};
    static thread_local std::size_t mine = kSlots;
    if (mine == kSlots) mine = next.fetch_add(1, std::memory_order_relaxed) % kSlots;
    return mine;
  }

  void lock() {
    writers_.lock();
    writing_.store(true, std::memory_order_seq_cst);
    for (Slot& s : slots_)
      while (s.readers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  }
  void unlock() {
    writing_.store(false, std::memory_order_seq_cst);
    writers_.unlock();
  }

  void lockShared(std::size_t slot) {
    std::atomic<std::uint32_t>& readers = slots_[slot].readers;
    for (;;) {
      readers.fetch_add(1, std::memory_order_seq_cst);
      if (!writing_.load(std::memory_order_seq_cst)) return;
      readers.fetch_sub(1, std::memory_order_seq_cst);
      // Wait for the writer to be done, without spinning.
      std::lock_guard<std::mutex> wait(writers_);
    }
  }
  void unlockShared(std::size_t slot) { slots_[slot].readers.fetch_sub(1, std::memory_order_seq_cst); }

 private:
  struct alignas(64) Slot {
    std::atomic<std::uint32_t> readers{0};
  };
  Slot slots_[kSlots];
  alignas(64) std::atomic<bool> writing_{false};
  std::mutex writers_;
};

// Holds a CallLock for reading for its scope.
class SharedCall {
 public:
  explicit SharedCall(CallLock& lock) : lock_(lock), slot_(CallLock::slot()) { lock_.lockShared(slot_); }
  ~SharedCall() { lock_.unlockShared(slot_); }
  SharedCall(const SharedCall&) = delete;
  SharedCall& operator=(const SharedCall&) = delete;

 private:
  CallLock& lock_;
  std::size_t slot_;
};

// Per-thread-slot counters of calls, one block of counters per slot on
// cache lines of its own: counting a call writes only the caller's block.
// The total is exact when no call is counting meanwhile (under the
// exclusive lock).
template <std::size_t N>
class CallCounts {
 public:
  void count(std::size_t slot, std::size_t what) {
    blocks_[slot].counts[what].fetch_add(1, std::memory_order_relaxed);
  }
  std::uint64_t total(std::size_t what) const {
    std::uint64_t sum = 0;
    for (const Block& b : blocks_) sum += b.counts[what].load(std::memory_order_relaxed);
    return sum;
  }
  void clear(std::size_t what) {
    for (Block& b : blocks_) b.counts[what].store(0, std::memory_order_relaxed);
  }

 private:
  struct alignas(64) Block {
    std::atomic<std::uint64_t> counts[N] = {};
  };
  Block blocks_[CallLock::kSlots];
};

}  // namespace vx
