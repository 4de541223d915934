// The machine written back as a machine description: what
// machine_json.cpp reads, field for field, so that reading the text again
// gives the same machine. The state file keeps the machine in this form.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "vormex/library.h"
#include "vormex/machine.h"

namespace vx {

nlohmann::json writeMachine(const Machine& m, const std::vector<FailRule>& failures);

}  // namespace vx
