// The library's lock: any number of calls that only read the machine at
// once, or one call that may change it.
//
// A reader counts itself in its thread's seat, each seat on a cache line of
// its own, so that readers on different cores never write to one word:
// reads scale with threads where one mutex (or a reader count that every
// reader increments) makes each call wait for the cache line. A writer
// takes the writers' mutex, raises its flag and waits until every seat is
// empty; a reader that finds the flag raised steps back and waits on the
// writers' mutex until the writer is done. Not recursive.
//
// Most threads have a seat of their own (kOwnSeats of them, taken by the
// first threads that call and given back when a thread ends), written by
// that thread alone: a reader then sits down with one sequentially
// consistent store and gets up with a plain one, and counts its calls
// without a locked instruction. Threads beyond those share the last
// kSharedSeats seats, which count with atomic additions.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vx {

// The calling thread's seat: its index among CallLock::kSeats, and whether
// the thread has it to itself.
struct Seat {
  std::size_t index;
  bool own;
};

namespace detail {

// Which of the own seats are taken. A thread takes a free one on its first
// call and, where the platform can run code when a thread ends, gives it
// back then; the next thread to take it goes on counting in it.
inline std::atomic<bool> gSeatTaken[32];

// Takes a seat for the calling thread.
Seat takeSeat();

#ifndef _WIN32
// Gives the thread's own seat back when the thread ends. (Windows runs no
// destructor of a thread_local safely once a DLL that registered it may be
// gone: a thread there keeps its seat for good.)
struct SeatReturn {
  std::size_t index = sizeof gSeatTaken / sizeof gSeatTaken[0];
  ~SeatReturn() {
    if (index < sizeof gSeatTaken / sizeof gSeatTaken[0]) gSeatTaken[index].store(false, std::memory_order_release);
  }
};
#endif

}  // namespace detail

class CallLock {
 public:
  static constexpr std::size_t kOwnSeats = sizeof detail::gSeatTaken / sizeof detail::gSeatTaken[0];
  static constexpr std::size_t kSharedSeats = 8;
  static constexpr std::size_t kSeats = kOwnSeats + kSharedSeats;

  // The calling thread's seat, fixed for its life. (A constant-initialised
  // thread_local: reaching it needs no test of whether it was made yet.)
  static const Seat& seat() {
    static thread_local Seat mine{kSeats, false};
    if (mine.index == kSeats) mine = detail::takeSeat();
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

  void lockShared(const Seat& seat) {
    std::atomic<std::uint32_t>& readers = slots_[seat.index].readers;
    for (;;) {
      // A seat of its own holds no other reader: the store is the count.
      // The store (or addition) comes before the look at the flag in every
      // thread's view, as the writer's raising of the flag comes before its
      // look at the seats: one of the two sees the other.
      if (seat.own)
        readers.store(1, std::memory_order_seq_cst);
      else
        readers.fetch_add(1, std::memory_order_seq_cst);
      if (!writing_.load(std::memory_order_seq_cst)) return;
      unlockShared(seat);
      // Wait for the writer to be done, without spinning.
      std::lock_guard<std::mutex> wait(writers_);
    }
  }
  void unlockShared(const Seat& seat) {
    std::atomic<std::uint32_t>& readers = slots_[seat.index].readers;
    if (seat.own)
      readers.store(0, std::memory_order_release);
    else
      readers.fetch_sub(1, std::memory_order_release);
  }

 private:
  struct alignas(64) Slot {
    std::atomic<std::uint32_t> readers{0};
  };
  Slot slots_[kSeats];
  alignas(64) std::atomic<bool> writing_{false};
  std::mutex writers_;
};

inline Seat detail::takeSeat() {
  for (std::size_t i = 0; i < CallLock::kOwnSeats; ++i) {
    bool free = false;
    if (!gSeatTaken[i].load(std::memory_order_relaxed) &&
        gSeatTaken[i].compare_exchange_strong(free, true, std::memory_order_acquire)) {
#ifndef _WIN32
      static thread_local SeatReturn giveBack;
      giveBack.index = i;
#endif
      return Seat{i, true};
    }
  }
  static std::atomic<std::size_t> next{0};
  return Seat{CallLock::kOwnSeats + next.fetch_add(1, std::memory_order_relaxed) % CallLock::kSharedSeats, false};
}

// Holds a CallLock for reading for its scope.
class SharedCall {
 public:
  explicit SharedCall(CallLock& lock) : SharedCall(lock, CallLock::seat()) {}
  SharedCall(CallLock& lock, const Seat& seat) : lock_(lock), seat_(seat) { lock_.lockShared(seat_); }
  ~SharedCall() { lock_.unlockShared(seat_); }
  SharedCall(const SharedCall&) = delete;
  SharedCall& operator=(const SharedCall&) = delete;

 private:
  CallLock& lock_;
  const Seat& seat_;
};

// Per-seat counters of calls, one block of counters per seat on cache lines
// of its own: counting a call writes only the caller's block, and in a seat
// of its own without a locked instruction (no other thread writes it). The
// total is exact when no call is counting meanwhile (under the exclusive
// lock).
template <std::size_t N>
class CallCounts {
 public:
  void count(const Seat& seat, std::size_t what) {
    std::atomic<std::uint64_t>& c = blocks_[seat.index].counts[what];
    if (seat.own)
      c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    else
      c.fetch_add(1, std::memory_order_relaxed);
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
  Block blocks_[CallLock::kSeats];
};

}  // namespace vx
