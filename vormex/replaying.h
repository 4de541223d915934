// Replaying a capture in order: with VORMEX_REPLAY=FILE every i2_ function
// is answered by the next call of one process of that capture (the first,
// or the one VORMEX_REPLAY_PROCESS numbers), when it is the same call:
// the same function, the same integer arguments and the same bytes in the
// buffers the library reads. Its captured answer is then copied into the
// caller's buffers and its captured status returned, so that a session's
// transitions come back in the order they were captured (a drive online,
// then failed; a rebuild at 10 %, then at 40 %). Any other call fails with
// status::kReplay, one line on stderr naming the capture, the call's
// number and line and what was expected and given; the replay stays at
// that call. Nothing of the simulated machine is used.
//
// A capture is input from anywhere: every field is checked, and no answer
// is copied into a buffer that does not take exactly its size.
#pragma once

#include <cstdint>
#include <istream>
#include <mutex>
#include <string>
#include <vector>

#include "vormex/forward.h"
#include "vormex/replay/replay.h"

namespace vx::forward {

class Replay {
 public:
  // The longest line read (a call with a 1 MiB buffer in and out takes
  // about 4 MiB of hex); a longer one is kept as a line that cannot be read.
  static constexpr std::size_t kMaxLine = 8u << 20;

  // Reads the calls of the capture's `process`-th process (from 1, in the
  // order of their header lines; lines before any header belong to the
  // first). False with `error` set when the capture cannot be replayed: a
  // header of another format, no such process.
  bool load(std::istream& in, std::size_t process, std::string& error);

  // The same for a reader that is no stream: start(), each piece of the
  // capture to feed(), then finish() (false with `error` as load()).
  void start(std::size_t process) { wanted_ = process; }
  void feed(const char* data, std::size_t size);
  bool finish(std::string& error);

  // Answers a call: the captured status, with the captured answer in the
  // caller's buffers, or status::kReplay with `mismatch` set to what does
  // not match (nothing is written to the caller's buffers then).
  i2_status answer(Fn fn, const Arg* args, std::size_t count, std::string& mismatch);

  // The calls of the process read, in order; null for a line that cannot
  // be read.
  std::size_t calls() const { return calls_.size(); }
  const replay::CapturedCall* captured(std::size_t i) const {
    return i < calls_.size() && calls_[i].unreadable.empty() ? &calls_[i].call : nullptr;
  }

 private:
  struct Entry {
    replay::CapturedCall call;
    std::string unreadable;  // why the line could not be read, or empty
  };
  void line(const std::string& text);
  std::string check(const Entry& e, Fn fn, const Arg* args, std::size_t count) const;

  std::size_t wanted_ = 1;
  std::size_t lineNumber_ = 0;
  std::size_t sections_ = 0;  // header lines read so far
  std::vector<std::pair<std::int64_t, std::size_t>> pids_;  // the section of each process seen
  std::string pending_;
  bool overlong_ = false;
  std::string refused_;
  std::vector<Entry> calls_;

  std::mutex mutex_;  // calls of every thread are matched one at a time
  std::size_t next_ = 0;
};

}  // namespace vx::forward
