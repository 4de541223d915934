#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "raidlib/records.h"

// The typed reads' snapshots, each filled into a buffer of its layout's size
// (raidlib/snapshots.h) with the library calls of the object's peer read:
// what the one-object natives answer, and what a whole controller's tree is
// made of. Every function writes every byte of its snapshot.
namespace bridge::typed {

void controller(std::uint32_t subsystem, std::uint16_t index, std::uint8_t* snapshot);
void battery(std::uint16_t index, std::uint8_t* snapshot);
void logicalDrive(std::uint16_t index, std::uint8_t number, bool progress, std::uint8_t* snapshot);
void physicalDrive(std::uint16_t index, std::uint8_t number, std::uint8_t* snapshot);
void enclosure(std::uint16_t index, std::int32_t number, std::uint8_t* snapshot);

// The identifiers controller discovery lists for `kind` ("LD", "PD", "EC",
// "BA"), with the library calls Controller.apiDiscover makes for it (the
// controller's information first); the status it answers.
std::int32_t children(std::uint16_t index, std::string_view kind, std::uint16_t* ids, std::size_t& count);

}  // namespace bridge::typed
