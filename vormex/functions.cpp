// The names of the library's functions, for the call log, the failure
// rules of machine descriptions and captures.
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

std::optional<Fn> functionByName(std::string_view name) {
  for (std::size_t i = 0; i < kFunctionCount; ++i)
    if (name == kNames[i]) return static_cast<Fn>(i);
  return std::nullopt;
}

}  // namespace vx
