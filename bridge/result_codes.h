// Result codes of the native methods. Library statuses pass through as they
// are where a method says so.
#pragma once

#include <jni.h>

namespace bridge {

inline constexpr jint kOk = 0;
inline constexpr jint kInitiateFailed = 1;           // Host.apiInitiate
inline constexpr jint kEnumerationFailed = 2;        // Host.apiDiscover
inline constexpr jint kNoController = 3;             // Subsystem.apiDiscover
inline constexpr jint kControllerUnreadable = 5;     // Controller.apiGetAttribute
inline constexpr jint kPhysicalDriveUnreadable = 7;  // PhysicalDrive/Extend.apiGetAttribute
inline constexpr jint kSettingsOrActionRefused = 8;  // PhysicalDrive.apiSetAttribute, Controller.apiAction
inline constexpr jint kEnclosureUnreadable = 11;
inline constexpr jint kUnknownDriveAction = 12;      // PhysicalDrive.apiAction
inline constexpr jint kDriveListUnreadable = 13;     // PhysicalDrive.apiDiscover
inline constexpr jint kLogicalDriveActionRefused = 15;
inline constexpr jint kExtentActionRefused = 16;
inline constexpr jint kBatteryUnreadable = 17;
inline constexpr jint kUnknownKey = 256;

}  // namespace bridge
