// Statuses of the replacement library. 0 is success; every failure has its
// own non-zero value, far from the bridge's own result codes.
#pragma once

#include "raidlib/vormex.h"

namespace vx::status {

inline constexpr i2_status kOk = 0;
inline constexpr i2_status kNotInitialized = 0x2001;  // no open session
inline constexpr i2_status kBadInitBlock = 0x2002;    // initialisation block not recognised
inline constexpr i2_status kMachineFile = 0x2003;     // machine description unreadable or malformed
inline constexpr i2_status kNoController = 0x2004;    // controller index beyond the machine
inline constexpr i2_status kNoObject = 0x2005;        // drive, array, extent, enclosure or battery absent
inline constexpr i2_status kBadArgument = 0x2006;     // null pointer, bad record content
inline constexpr i2_status kBufferTooSmall = 0x2007;  // record size below the layout's
inline constexpr i2_status kNotSupported = 0x2008;    // function not modelled
inline constexpr i2_status kBusy = 0x2009;            // object in use by another array or operation
inline constexpr i2_status kInvalidState = 0x200A;    // operation not possible in the object's state
inline constexpr i2_status kStateFile = 0x200B;       // state file (VORMEX_STATE) unusable; the reason is on stderr
inline constexpr i2_status kNoMemory = 0x200C;        // an allocation failed; nothing was changed
inline constexpr i2_status kInternal = 0x200D;        // an unexpected failure inside the library
inline constexpr i2_status kForwardLibrary = 0x2010;  // the library VORMEX_FORWARD names cannot be loaded
inline constexpr i2_status kReplay = 0x2011;          // not the call the replayed capture holds next (VORMEX_REPLAY); stderr says why

}  // namespace vx::status
