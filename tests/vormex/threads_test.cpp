// The library's lock: queries from many threads at once beside changes,
// the clock moving under them, and every call counted.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "vormex/call_lock.h"
#include "vormex_test.h"
#include "vx_fixture.h"

using namespace vt;

namespace {

class ThreadsTest : public LibraryTest {};

// Readers never see a writer inside, nor a writer readers; each side gets
// its turns.
TEST(CallLockTest, ReadersAndWritersExcludeEachOther) {
  vx::CallLock lock;
  std::atomic<int> readers{0}, writers{0};
  std::atomic<bool> wrong{false}, stop{false};
  std::atomic<long> reads{0}, writes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        vx::SharedCall hold(lock);
        readers.fetch_add(1);
        if (writers.load() != 0) wrong = true;
        readers.fetch_sub(1);
        reads.fetch_add(1);
      }
    });
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        std::lock_guard<vx::CallLock> hold(lock);
        if (writers.fetch_add(1) != 0 || readers.load() != 0) wrong = true;
        writers.fetch_sub(1);
        writes.fetch_add(1);
      }
    });
  while (reads < 20000 || writes < 2000) std::this_thread::yield();
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_FALSE(wrong);
}

// Eight threads query while one changes a port's value and moves the clock
// on under the running redundancy check: each reader sees the value grow,
// never a wrong controller count, and every call is counted.
TEST_F(ThreadsTest, QueriesFromManyThreadsBesideChangesAnswerRight) {
  vx_test_set_clock(1750000000000);
  ASSERT_EQ(openSession(), 0);
  constexpr int kReaders = 8;
  constexpr std::uint32_t kWrites = 3000;
  std::atomic<bool> stop{false};
  std::atomic<long> wrong{0}, portCalls{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t)
    readers.emplace_back([&] {
      std::uint32_t last = 0;
      long calls = 0;
      while (!stop) {
        std::uint32_t v = 0, count = 0;
        if (i2_getPortALPE(9, &v, 4) != 0 || v < last) ++wrong;
        ++calls;
        last = v;
        if (i2_getNumberOfHBA(&count) != 0 || count != 3) ++wrong;
      }
      portCalls += calls;
    });
  for (std::uint32_t i = 1; i <= kWrites; ++i) {
    ASSERT_EQ(i2_setPortALPE(9, &i, 4), 0);
    if (i % 10 == 0) vx_test_set_clock(1750000000000 + i * 100);
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong, 0);
  std::uint32_t v = 0;
  ASSERT_EQ(i2_getPortALPE(9, &v, 4), 0);
  EXPECT_EQ(v, kWrites);
  EXPECT_EQ(vx_test_call_count("i2_getPortALPE"), portCalls + 1);
  EXPECT_EQ(vx_test_call_count("i2_setPortALPE"), kWrites);
}

// More threads at once than there are seats of their own: the ones beyond
// share seats, every call of every thread is still counted, and threads
// that ended leave their seats to the next ones.
TEST_F(ThreadsTest, EveryCallCountsWhenThreadsOutnumberTheSeats) {
  ASSERT_EQ(openSession(), 0);
  const int threads = static_cast<int>(vx::CallLock::kOwnSeats + vx::CallLock::kSharedSeats + 4);
  constexpr int kCalls = 2000;
  std::mutex m;
  std::condition_variable allSeated;
  int seated = 0, own = 0, wrong = 0;
  std::vector<std::thread> wave;
  for (int t = 0; t < threads; ++t)
    wave.emplace_back([&] {
      std::uint32_t v = 0;
      int failed = i2_getPortALPE(1, &v, 4) != 0;
      {
        // Every thread holds its seat until all have one.
        std::unique_lock<std::mutex> hold(m);
        ++seated;
        own += vx::CallLock::seat().own;
        allSeated.notify_all();
        allSeated.wait(hold, [&] { return seated == threads; });
      }
      for (int i = 1; i < kCalls; ++i) failed += i2_getPortALPE(1, &v, 4) != 0;
      std::lock_guard<std::mutex> hold(m);
      wrong += failed;
    });
  for (auto& t : wave) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(own, static_cast<int>(vx::CallLock::kOwnSeats));
  EXPECT_LT(own, threads);
  EXPECT_EQ(vx_test_call_count("i2_getPortALPE"), std::int64_t{threads} * kCalls);

  // The first wave's seats are free again: a thread now has one of its own.
  bool ownNow = false;
  std::thread([&] {
    std::uint32_t v = 0;
    i2_getPortALPE(1, &v, 4);
    ownNow = vx::CallLock::seat().own;
  }).join();
  EXPECT_TRUE(ownNow);
  EXPECT_EQ(vx_test_call_count("i2_getPortALPE"), std::int64_t{threads} * kCalls + 1);
}

}  // namespace
