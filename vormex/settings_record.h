// The controller settings record and the machine's controller settings, both
// ways: the library answers and takes the record through these, and an
// import of a capture reads the record it answered back into a machine.
#pragma once

#include "raidlib/records.h"
#include "vormex/machine.h"

namespace vx {

inline void writeSettingsRecord(const ControllerSettings& s, raidlib::MutableByteView out) {
  namespace cs = raidlib::controller_settings;
  raidlib::putField<cs::RebuildRate>(out, s.rebuildRate);
  raidlib::putField<cs::SynchronizationRate>(out, s.synchronizationRate);
  raidlib::putField<cs::MediaPatrolRate>(out, s.mediaPatrolRate);
  raidlib::putField<cs::Reserved49>(out, s.reserved49);
  raidlib::putField<cs::InitializationRate>(out, s.initializationRate);
  raidlib::putField<cs::MigrationRate>(out, s.migrationRate);
  raidlib::putField<cs::AutoRebuildEnabled>(out, s.autoRebuild ? 1 : 0);
  raidlib::putField<cs::MediaPatrolEnabled>(out, s.mediaPatrol ? 1 : 0);
  raidlib::putField<cs::SmartCheckPollInterval>(out, s.smartCheckPollInterval);
  raidlib::putField<cs::SmartEnabled>(out, s.smart ? 1 : 0);
  raidlib::putField<cs::EnclosurePollInterval>(out, s.enclosurePollInterval);
  raidlib::putField<cs::AutoRebuildPolicy>(out, s.autoRebuildPolicy);
}

inline void readSettingsRecord(raidlib::ByteView in, ControllerSettings& s) {
  namespace cs = raidlib::controller_settings;
  s.rebuildRate = raidlib::getField<cs::RebuildRate>(in);
  s.synchronizationRate = raidlib::getField<cs::SynchronizationRate>(in);
  s.mediaPatrolRate = raidlib::getField<cs::MediaPatrolRate>(in);
  s.reserved49 = raidlib::getField<cs::Reserved49>(in);
  s.initializationRate = raidlib::getField<cs::InitializationRate>(in);
  s.migrationRate = raidlib::getField<cs::MigrationRate>(in);
  s.autoRebuild = raidlib::getField<cs::AutoRebuildEnabled>(in) != 0;
  s.mediaPatrol = raidlib::getField<cs::MediaPatrolEnabled>(in) != 0;
  s.smartCheckPollInterval = raidlib::getField<cs::SmartCheckPollInterval>(in);
  s.smart = raidlib::getField<cs::SmartEnabled>(in) != 0;
  s.enclosurePollInterval = raidlib::getField<cs::EnclosurePollInterval>(in);
  s.autoRebuildPolicy = raidlib::getField<cs::AutoRebuildPolicy>(in);
}

}  // namespace vx
