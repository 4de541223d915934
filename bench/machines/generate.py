#!/usr/bin/env python3
"""Writes the machine descriptions the benchmark loads (run from this folder).

polled.json        one controller as a management server polls it: battery,
                   51 events, a logical drive, a physical drive of 16 extents
hosts64.json       64 controllers, each its own subsystem (64 numbers listed)
subsystem64.json   64 controllers of one model (one subsystem of 64)
drives256.json     one controller with 256 physical drives

With --large OUT it writes only the large machine the start-up benchmark
(bench/startup.sh) runs the console on, too big to keep here: 32
controllers, each with 256 physical drives and 64 RAID 5 arrays of 4 drives.
"""
import json
import sys

GIB = 2 * 1024 * 1024  # sectors


def controller(i, variant=0, device="0x8350", drives=None, **extra):
    c = {
        "deviceId": device,
        "subsystemId": "0x336",
        "slot": i + 1,
        "serialNumber": "QZ21-0B%04d-%04d" % (i, 31 + i),
        "driverVersion": [3, 2, variant, 18],
        "biosVersion": [1, 4, 0, 12],
        "firmwareVersion": [2, 8, 0, 1034],
        "memorySize": 512,
        "maxPhysicalDrives": 16,
        "portCount": 8,
        "battery": {"present": True, "state": 0, "temperature": 3031, "voltage": 4105, "capacity": 1850},
    }
    c.update(extra)
    return c


def drive(n, extents=1, sectors=3907029168):
    per = sectors // extents
    ext = []
    for e in range(extents):
        use = "array" if e == 0 else ("free" if e % 3 else "globalSpare")
        x = {"number": e, "startLba": e * per, "sectors": per, "use": use}
        if use == "array":
            x["array"] = 0
        ext.append(x)
    return {
        "number": n, "port": n % 8, "targetId": n, "enclosure": 0, "carrier": n + 1,
        "model": "Marlow MX2000-S", "serialNumber": "ZK30F%03d" % n, "firmware": "MX04",
        "sectors": sectors, "extents": ext,
    }


def events(count):
    out = []
    for k in range(count):
        out.append({
            "time": 1700000000 + 37 * k,
            "id": 0x10000 + (k * 7) % 64,
            "parameters": [k % 8, k, 0, 0x1000 + k, 0, 0],
            "info": "Physical drive %d on port %d reported a media error at LBA 0x%08x; "
                    "the sector was remapped" % (k % 8, k % 8, 0x3A00000 + 4096 * k),
            "arrayName": "Mirror & Data <%d>" % (k % 4),
        })
    return out


def write(name, machine):
    with open(name, "w") as f:
        json.dump(machine, f, indent=1)
        f.write("\n")


def large():
    controllers = []
    for i in range(32):
        c = controller(i, maxPhysicalDrives=256, maxLogicalDrives=64, portCount=8)
        c["physicalDrives"] = [drive(n) for n in range(256)]
        per = c["physicalDrives"][0]["extents"][0]["sectors"]
        arrays = []
        for a in range(64):
            for m in range(4):
                c["physicalDrives"][4 * a + m]["extents"][0]["array"] = a
            arrays.append({
                "number": a, "name": "Array %d" % a, "serialNumber": "LD-%04d-%04d" % (i, a), "raidLevel": 5,
                "sectors": 3 * per, "stripeSize": 64,
                "members": [{"drive": 4 * a + m, "extent": 0} for m in range(4)], "cacheFlags": 6,
            })
        c["logicalDrives"] = arrays
        controllers.append(c)
    return {"controllers": controllers}


if len(sys.argv) == 3 and sys.argv[1] == "--large":
    with open(sys.argv[2], "w") as f:
        json.dump(large(), f, separators=(",", ":"))
        f.write("\n")
    sys.exit(0)

polled = controller(0, drives=None)
polled["physicalDrives"] = [drive(0, extents=16), drive(1)]
polled["logicalDrives"] = [{
    "number": 0, "name": "Mirror & Data", "serialNumber": "LD-0000-0001", "raidLevel": 1,
    "sectors": 3907029168 // 16, "stripeSize": 64,
    "members": [{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}], "cacheFlags": 6,
}]
polled["enclosures"] = [{"number": 0, "type": 1, "fans": 2, "carriers": 8, "temperatureSensors": 1,
                         "voltageSensors": 3}]
polled["events"] = events(51)
write("polled.json", {"controllers": [polled]})

write("hosts64.json", {"controllers": [controller(i, variant=i + 1) for i in range(64)]})
write("subsystem64.json", {"controllers": [controller(i) for i in range(64)]})

big = controller(0, maxPhysicalDrives=256, portCount=8)
big["physicalDrives"] = [drive(n) for n in range(256)]
# No arrays on this one: every drive's space is free.
for d in big["physicalDrives"]:
    d["extents"][0]["use"] = "free"
    del d["extents"][0]["array"]
write("drives256.json", {"controllers": [big]})
