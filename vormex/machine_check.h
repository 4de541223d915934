// Whether a machine description could be a real machine: drive, array and
// extent numbers given once, extents within their drive and apart, every
// member an extent of a drive that is there (or an array that is critical
// or offline has lost it) marked as that array's and in no other array,
// spares and members of arrays that are there, a RAID level the library
// knows with members that suit it, and no array larger than its members.
#pragma once

#include <string>

#include "vormex/machine.h"

namespace vx {

// The first rule `m` breaks, as "controllers[0].logicalDrives[1]: RAID 5
// needs at least 3 members, not 1 member"; empty when it breaks none.
std::string machineProblem(const Machine& m);

}  // namespace vx
