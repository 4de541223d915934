// The creation of a disk array with its logical drive: the two creation
// actions of Controller.apiAction (subsystem/controller.cpp).
#pragma once

#include <jni.h>

#include <cstdint>
#include <string_view>

namespace bridge::creation {

struct Request {
  std::uint16_t controller;
  std::string_view params;  // the parameter text
};

// "logicalDriveCreateByExtent" and "logicalDriveCreateBySize": the status of
// i2_addHBAArray, or 8 when a required parameter is missing, the name does
// not fit or no drive is named (nothing is then sent).
jint byExtent(const Request& request);
jint bySize(const Request& request);

}  // namespace bridge::creation
