// The names of the library's functions, for the call log, the failure
// rules of machine descriptions and captures.
#include <algorithm>

#include "vormex/library.h"

namespace vx {

namespace {
constexpr const char* kNames[] = {
#define VX_FUNCTION(name) #name,
#include "vormex/functions.def"
#undef VX_FUNCTION
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kFunctionCount, "one name per function");
}  // namespace

const char* functionName(Fn fn) { return kNames[static_cast<std::size_t>(fn)]; }

// The test controls name a function on every call they set up: a binary
// search over the names in order, not a comparison with each of them.
std::optional<Fn> functionByName(std::string_view name) {
  static const std::array<std::uint16_t, kFunctionCount> kByName = [] {
    std::array<std::uint16_t, kFunctionCount> order{};
    for (std::size_t i = 0; i < kFunctionCount; ++i) order[i] = static_cast<std::uint16_t>(i);
    std::sort(order.begin(), order.end(),
              [](std::uint16_t a, std::uint16_t b) { return std::string_view(kNames[a]) < std::string_view(kNames[b]); });
    return order;
  }();
  auto at = std::lower_bound(kByName.begin(), kByName.end(), name,
                             [](std::uint16_t i, std::string_view n) { return std::string_view(kNames[i]) < n; });
  if (at == kByName.end() || std::string_view(kNames[*at]) != name) return std::nullopt;
  return static_cast<Fn>(*at);
}

}  // namespace vx
