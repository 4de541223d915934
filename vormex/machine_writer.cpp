#include "vormex/machine_writer.h"

#include "vormex/names.h"

namespace vx {

using nlohmann::json;

namespace {

// Always four numbers, because optionalVersion refuses an array of another length.
json version(const Version& v) { return json::array({v[0], v[1], v[2], v[3]}); }

// Calls `write` on each item in order, so a list keeps its sequence through writing and reading.
template <class T, class Write>
json list(const std::vector<T>& items, Write write) {
  // Starts as an explicit array so that an empty vector becomes []. A default json value would be
  // null, which readList refuses with "expected a list".
  json out = json::array();
  for (const T& item : items) out.push_back(write(item));
  return out;
}

json extent(const Extent& e) {
  return {{"number", e.number}, {"startLba", e.startLba}, {"sectors", e.sectors},
          {"use", nameOf(kExtentUseNames, e.use)}, {"array", e.array}, {"failed", e.failed}};
}

json patrol(const MediaPatrol& p) {
  return {{"state", p.state},         {"progress", p.progress},   {"loops", p.loops},
          {"errors", p.errors},       {"watermark", p.watermark}, {"startTime", p.startTime},
          {"lastResumeTime", p.lastResumeTime}};
}

json badSector(const BadSector& b) {
  return {{"lba", b.lba}, {"count", b.count}, {"status", b.status}, {"flags", b.flags}};
}

json physicalDrive(const PhysicalDrive& d) {
  return {{"number", d.number},
          {"port", d.port},
          {"targetId", d.targetId},
          {"enclosure", d.enclosure},
          {"carrier", d.carrier},
          {"model", d.model},
          {"serialNumber", d.serialNumber},
          {"firmware", d.firmware},
          {"sectors", d.sectors},
          {"cylinders", d.cylinders},
          {"heads", d.heads},
          {"sectorsPerTrack", d.sectorsPerTrack},
          {"driveType", d.driveType},
          {"writeCacheSupport", d.writeCacheSupport},
          {"writeCacheEnabled", d.writeCacheEnabled},
          {"smartSupport", d.smartSupport},
          {"smartEnabled", d.smartEnabled},
          {"multiwordDmaSupport", d.multiwordDmaSupport},
          {"multiwordDmaMode", d.multiwordDmaMode},
          {"pioMode", d.pioMode},
          {"ultraDmaSupport", d.ultraDmaSupport},
          {"ultraDmaMode", d.ultraDmaMode},
          {"transfer3GSupported", d.transfer3GSupported},
          {"transfer3GState", d.transfer3GState},
          {"transferSpeed", d.transferSpeed},
          {"tcqSupported", d.tcqSupported},
          {"ncqSupported", d.ncqSupported},
          {"tcqEnabled", d.tcqEnabled},
          {"ncqEnabled", d.ncqEnabled},
          {"failed", d.failed},
          {"missing", d.missing},
          {"locating", d.locating},
          {"smartTripped", d.smartTripped},
          {"extents", list(d.extents, extent)},
          {"patrol", patrol(d.patrol)},
          {"badSectors", list(d.badSectors, badSector)},
          {"mediumErrors", list(d.mediumErrors, badSector)}};
}

json task(const BackgroundTask& t) {
  return {{"kind", nameOf(kActivityNames, t.kind)}, {"paused", t.paused},       {"detail", t.detail},
          {"percent", t.percent},         {"startTime", t.startTime}, {"lastResumeTime", t.lastResumeTime}};
}

json logicalDrive(const LogicalDrive& d) {
  return {{"number", d.number},
          {"name", d.name},
          {"serialNumber", d.serialNumber},
          {"raidLevel", d.raidLevel},
          {"targetRaidMode", d.targetRaidMode},
          {"state", nameOf(kArrayStateNames, d.state)},
          {"sectors", d.sectors},
          {"stripeSize", d.stripeSize},
          {"sectorSize", d.sectorSize},
          {"parityCount", d.parityCount},
          {"subArrayCount", d.subArrayCount},
          {"members", list(d.members,
                           [](const Member& m) {
                             json j{{"drive", m.drive}, {"extent", m.extent}};
                             if (m.needsRebuild) j["needsRebuild"] = true;
                             return j;
                           })},
          {"cacheFlags", d.cacheFlags},
          {"task", task(d.task)}};
}

json enclosure(const Enclosure& e) {
  return {{"number", e.number},
          {"type", e.type},
          {"fans", e.fans},
          {"carriers", e.carriers},
          {"temperatureSensors", e.temperatureSensors},
          {"voltageSensors", e.voltageSensors},
          {"sensors", list(e.sensors, [](const Sensor& s) { return json{{"kind", s.kind}, {"reading", s.reading}}; })}};
}

json event(const Event& e) {
  // Every parameter slot is written, zeros included, so the position of each number is kept. The
  // reader takes up to six.
  json params = json::array();
  for (std::uint32_t p : e.parameters) params.push_back(p);
  return {{"time", e.time}, {"id", e.id}, {"parameters", params}, {"info", e.info}, {"arrayName", e.arrayName}};
}

json settings(const ControllerSettings& s) {
  return {{"rebuildRate", s.rebuildRate},
          {"synchronizationRate", s.synchronizationRate},
          {"mediaPatrolRate", s.mediaPatrolRate},
          {"reserved49", s.reserved49},
          {"initializationRate", s.initializationRate},
          {"migrationRate", s.migrationRate},
          {"autoRebuild", s.autoRebuild},
          {"mediaPatrol", s.mediaPatrol},
          {"smartCheckPollInterval", s.smartCheckPollInterval},
          {"smart", s.smart},
          {"enclosurePollInterval", s.enclosurePollInterval},
          {"autoRebuildPolicy", s.autoRebuildPolicy}};
}

// The controller's own fields. Apart from its lists, so that the large
// frame this initializer takes is given back before the drives' own
// (physicalDrive above) are built: a state file is written inside a call of
// the library, and the caller's stack is not ours to spend.
[[gnu::noinline]] json controllerFields(const Controller& c) {
  return {{"deviceId", c.deviceId},
          {"subsystemId", c.subsystemId},
          {"slot", c.slot},
          {"serialNumber", c.serialNumber},
          {"driverVersion", version(c.driverVersion)},
          {"biosVersion", version(c.biosVersion)},
          {"firmwareVersion", version(c.firmwareVersion)},
          {"memoryType", c.memoryType},
          {"memoryEccType", c.memoryEccType},
          {"memorySpeed", c.memorySpeed},
          {"memorySize", c.memorySize},
          {"maxLogicalDrives", c.maxLogicalDrives},
          {"maxPhysicalDrives", c.maxPhysicalDrives},
          {"enclosureSlots", c.enclosureSlots},
          {"maxExtentsPerDisk", c.maxExtentsPerDisk},
          {"portCount", c.portCount},
          {"settings", settings(c.settings)},
          {"buzzer", c.buzzer},
          {"transferSpeedTX", c.transferSpeedTX},
          {"battery",
           {{"present", c.battery.present},
            {"state", c.battery.state},
            {"temperature", c.battery.temperature},
            {"voltage", c.battery.voltage},
            {"capacity", c.battery.capacity}}}};
}

json controller(const Controller& c) {
  json out = controllerFields(c);
  out["physicalDrives"] = list(c.physicalDrives, physicalDrive);
  out["logicalDrives"] = list(c.logicalDrives, logicalDrive);
  out["enclosures"] = list(c.enclosures, enclosure);
  out["events"] = list(c.events, event);
  return out;
}

json operation(const Operation& o) {
  return {{"target", nameOf(kOperationTargetNames, o.target)},
          {"controller", o.controller},
          {"object", o.object},
          {"kind", nameOf(kActivityNames, o.kind)},
          {"startTime", o.startTime},
          {"done", o.done},
          {"checkpoint", o.checkpoint},
          {"rate", o.rate},
          {"percent", o.percent},
          {"paused", o.paused}};
}

}  // namespace

json writeMachine(const Machine& m, const std::vector<FailRule>& failures) {
  json doc = json::object();
  doc["controllers"] = list(m.controllers, controller);
  json ignored = json::array();
  for (std::uint32_t id : m.ignoredEvents) ignored.push_back(id);
  doc["ignoredEvents"] = ignored;
  // Only the ports with a value: the reader starts from zero.
  json ports = json::array();
  for (std::size_t p = 0; p < m.portAlpe.size(); ++p)
    if (m.portAlpe[p] != 0 || m.portHotPlug[p] != 0)
      ports.push_back({{"port", p}, {"alpe", m.portAlpe[p]}, {"hotPlug", m.portHotPlug[p]}});
  doc["ports"] = ports;
  doc["operationSpeed"] = m.operationSpeed;
  doc["clockOffset"] = m.clockOffset;
  doc["operations"] = list(m.operations, operation);
  doc["faults"] = list(m.faults, [](const ScheduledFault& f) {
    // Faults of a description not loaded yet keep their "at".
    return f.relative ? json{{"at", f.time / 1000}, {"run", f.command}} : json{{"time", f.time}, {"run", f.command}};
  });
  doc["callRules"] = list(m.callRules, [](const CallRule& r) {
    return json{{"controller", r.controller}, {"functions", r.functions}, {"object", r.object}, {"status", r.status}};
  });
  doc["slowDrives"] = list(m.slowDrives, [](const SlowDrive& s) {
    return json{{"controller", s.controller}, {"drive", s.drive}, {"milliseconds", s.milliseconds}};
  });
  json fails = json::array();
  for (const FailRule& r : failures)
    fails.push_back({{"function", functionName(r.fn)},
                     {"status", r.status},
                     {"controller", r.controller},
                     {"object", r.object}});
  doc["failures"] = fails;
  return doc;
}

}  // namespace vx
