// The parameter-text readers on arbitrary texts, element names, attribute
// names, occurrences and buffer sizes, checked against a reference reader
// that spells out the same rules character by character:
//   - the element is found by plain substring search; each further
//     occurrence is searched from the previous match's start plus the
//     element's length; the attribute is then searched from the match on;
//   - a number is the first run of decimal digits after the attribute (any
//     other character before it, a sign included, is skipped), saturating
//     at the type's maximum; no digit before the end fails;
//   - a text is what lies between the next two single quotes after the
//     attribute (blanks and '=' before the first one skipped), cut to the
//     caller's buffer and terminated;
//   - a failure returns -1 and leaves the output as it was.
// The C readers see the text up to its first NUL; the string-view readers
// see every byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/params.h"
#include "fuzz/input.h"
#include "fuzz/reference_params.h"

namespace {

using namespace fuzzing;

[[noreturn]] void mismatch(const char* what, std::string_view text, std::string_view element, int n) {
  std::fprintf(stderr, "params: %s differs from the reference for element \"%.*s\", occurrence %d, text of %zu bytes\n",
               what, static_cast<int>(element.size()), element.data(), n, text.size());
  std::abort();
}

// ---------------------------------------------------------------------------

void checkViewReaders(std::string_view text, std::string_view element, std::string_view attribute, int n) {
  if (bridge::paramInt(text, element, attribute, n) != referenceNumber<std::int32_t>(text, element, attribute, n))
    mismatch("paramInt", text, element, n);
  if (bridge::paramInt64(text, element, attribute, n) != referenceNumber<std::int64_t>(text, element, attribute, n))
    mismatch("paramInt64", text, element, n);
  if (bridge::paramText(text, element, attribute, n) != referenceText(text, element, attribute, n))
    mismatch("paramText", text, element, n);
}

void checkCReaders(const std::string& text, const std::string& element, const std::string& attribute, int n,
                   std::size_t outSize) {
  // What the C readers see: the text up to its first NUL.
  std::string_view visible(text.c_str());
  const char* p = text.c_str();

  constexpr std::int32_t kUntouched32 = -123456789;
  std::int32_t i32 = kUntouched32;
  int status = bridge::getParamInt(&p, element.c_str(), attribute.c_str(), &i32, n);
  auto want32 = referenceNumber<std::int32_t>(visible, element.c_str(), attribute.c_str(), n);
  if (status != (want32 ? 0 : -1) || i32 != want32.value_or(kUntouched32)) mismatch("getParamInt", visible, element, n);

  constexpr std::int64_t kUntouched64 = -1234567890123LL;
  std::int64_t i64 = kUntouched64;
  status = bridge::getParamInt64(&p, element.c_str(), attribute.c_str(), &i64, n);
  auto want64 = referenceNumber<std::int64_t>(visible, element.c_str(), attribute.c_str(), n);
  if (status != (want64 ? 0 : -1) || i64 != want64.value_or(kUntouched64))
    mismatch("getParamInt64", visible, element, n);

  // The buffer lies between guard bytes that must survive.
  constexpr char kGuard = '\x5A';
  std::string buffer(outSize + 16, kGuard);
  char* out = buffer.data() + 8;
  status = bridge::getParamString(&p, element.c_str(), attribute.c_str(), outSize == 0 ? nullptr : out, outSize, n);
  auto wantText = referenceText(visible, element.c_str(), attribute.c_str(), n);
  if (outSize == 0) {
    if (status != -1) mismatch("getParamString without a buffer", visible, element, n);
  } else if (!wantText) {
    if (status != -1) mismatch("getParamString status", visible, element, n);
  } else {
    std::size_t len = wantText->size() < outSize - 1 ? wantText->size() : outSize - 1;
    if (status != 0 || std::memcmp(out, wantText->data(), len) != 0 || out[len] != '\0')
      mismatch("getParamString", visible, element, n);
    for (std::size_t k = len + 1; k < outSize; ++k)
      if (out[k] != kGuard) mismatch("getParamString wrote past the terminator", visible, element, n);
  }
  if (!wantText || outSize == 0)
    for (std::size_t k = 0; k < outSize; ++k)
      if (out[k] != kGuard) mismatch("getParamString changed its buffer on failure", visible, element, n);
  for (std::size_t k = 0; k < 8; ++k)
    if (buffer[k] != kGuard || buffer[8 + outSize + k] != kGuard)
      mismatch("getParamString wrote outside its buffer", visible, element, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  int n = static_cast<int>(in.below(8)) - 1;
  std::size_t outSize = in.below(80);
  std::string element = in.chunk(24);
  std::string attribute = in.flag() ? std::string("value") : in.chunk(8);
  std::string text = in.rest();

  checkViewReaders(text, element, attribute, n);
  // The C readers take NUL-terminated names.
  element.resize(std::strlen(element.c_str()));
  attribute.resize(std::strlen(attribute.c_str()));
  checkCReaders(text, element, attribute, n, outSize);
  return 0;
}
