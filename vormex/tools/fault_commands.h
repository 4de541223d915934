// vormexctl's commands of the fault catalogue (include/vormex_faults.h):
// each fault now, `at TIME FAULT...` later, and `faults` to list those to come.
#pragma once

#include <string>
#include <vector>

namespace vx::tools {

// The usage lines of these commands.
extern const char* const kFaultUsage;

// Runs `args` when it is one of these commands (`handled` then true):
// 0 done, 1 the library refused, 2 bad usage or an object the machine
// does not have.
int faultCommand(const std::vector<std::string>& args, bool& handled);

}  // namespace vx::tools
