// Reads a fuzzer's input as a stream of choices. Past the end every read
// yields zeros, so any input, even an empty one, makes a complete run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzing {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t left() const { return size_ - pos_; }

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool flag() { return (byte() & 1) != 0; }

  template <typename T>
  T integral() {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return static_cast<T>(v);
  }

  // A number in [0, n); one byte for small ranges, two for larger ones.
  std::size_t below(std::size_t n) {
    if (n <= 1) return 0;
    std::size_t v = n <= 256 ? byte() : integral<std::uint16_t>();
    return v % n;
  }
  // True with a probability of about 1 in n; never for zero bytes, so
  // that an input of zeros takes the plain paths.
  bool oneIn(unsigned n) { return below(n) == n - 1; }

  // Up to `n` further bytes.
  std::string bytes(std::size_t n) {
    std::size_t k = n < left() ? n : left();
    std::string out(reinterpret_cast<const char*>(data_ + pos_), k);
    pos_ += k;
    return out;
  }
  // A length-prefixed run of at most `max` bytes.
  std::string chunk(std::size_t max) { return bytes(below(max + 1)); }
  std::string rest() { return bytes(left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzzing
