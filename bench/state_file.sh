#!/usr/bin/env bash
# `raidctl status` with a state file on machines of 3, 30 and 600
# controllers (the built-in machine's three over and over, each with its
# running operations, on the wall clock): what one look costs as the
# machine grows. Each size's state file is made anew (vormexctl reset), then
# the sizes take turns for N rounds so that a burst of load falls on all of
# them. Prints per size the median and range in milliseconds and the median
# over the 3-controller one of the same rounds; the target is that 600
# controllers cost at most 10x what 3 cost (a look reads the state file once
# and writes it only when the machine changed, so the rest of the cost does
# not grow with the machine).
#
#   bench/state_file.sh [BUILD_DIR [N]]    (default: build, 7)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
n="${2:-7}"
for tool in "$build/raidctl" "$build/bin/vormexctl"; do
  [ -x "$tool" ] || { echo "state_file.sh: $tool is needed: cmake --build $build" >&2; exit 1; }
done
command -v python3 >/dev/null || { echo "state_file.sh: python3 is needed for the machines; left out"; exit 0; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
sizes="3 30 600"
python3 - "$root/vormex/machines/sample.json" "$scratch" $sizes <<'PY'
import json, sys
sample = json.load(open(sys.argv[1]))
for n in map(int, sys.argv[3:]):
    m = dict(sample)
    m["controllers"] = [dict(sample["controllers"][i % len(sample["controllers"])], serialNumber="SN%05d" % i)
                        for i in range(n)]
    json.dump(m, open("%s/machine%d.json" % (sys.argv[2], n), "w"))
PY
unset VORMEX_CLOCK
for size in $sizes; do
  VORMEX_STATE="$scratch/state$size.json" VORMEX_MACHINE="$scratch/machine$size.json" \
    "$build/bin/vormexctl" reset >/dev/null
done
now_ms() { date +%s%N | cut -c1-13; }
for round in $(seq "$n"); do
  for size in $sizes; do
    start=$(now_ms)
    # The exit status says the machine's health (critical arrays): not a failure here.
    VORMEX_STATE="$scratch/state$size.json" "$build/raidctl" status >/dev/null 2>"$scratch/err" || true
    if [ -s "$scratch/err" ]; then
      echo "state_file.sh: raidctl status on $size controllers said:" >&2
      cat "$scratch/err" >&2
      exit 1
    fi
    echo "$round $size $(( $(now_ms) - start ))" >>"$scratch/times"
  done
done
echo "raidctl status with a state file ($n rounds; load: $(uptime | sed 's/.*load average: //'))"
python3 - "$scratch/times" $sizes <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
sizes = sys.argv[2:]
t = {(r, s): int(ms) for r, s, ms in rows}
rounds = sorted({r for r, _, _ in rows})
base = sizes[0]
for s in sizes:
    ms = [t[(r, s)] for r in rounds]
    ratio = statistics.median(t[(r, s)] / max(t[(r, base)], 1) for r in rounds)
    line = "  %4s controllers: median %6.0f ms, range %d-%d ms, %5.2fx the %s-controller look" % (
        s, statistics.median(ms), min(ms), max(ms), ratio, base)
    if s == sizes[-1]:
        line += "  (target <= 10x: %s)" % ("met" if ratio <= 10 else "MISSED")
    print(line)
PY
