#!/usr/bin/env bash
# Whole-process start-up of the console: runs `raidctl show` N times with
# the build's class-data archive and N times without it, alternating (the
# same launcher, its archive path pointed at nothing), and prints the
# median and interquartile range of the paired ratios (with / without),
# with the medians of both in milliseconds. Each run sees the built-in
# machine of that run only (VORMEX_STATE set but empty).
#
#   bench/startup.sh [BUILD_DIR [N]]        (default: build, 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
n="${2:-30}"
launcher="$build/raidctl"
archive="$(sed -n 's/^archive="\(.*\)"$/\1/p' "$launcher")"
if [ ! -x "$launcher" ] || [ -z "$archive" ] || [ ! -s "$archive" ]; then
  echo "startup.sh: $launcher with its class-data archive is needed: cmake --build $build" >&2
  exit 1
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
sed "s|^archive=.*|archive=\"$scratch/none.jsa\"|" "$launcher" >"$scratch/raidctl-plain"
chmod +x "$scratch/raidctl-plain"
export VORMEX_STATE=""
unset VORMEX_MACHINE VORMEX_CLOCK

# Milliseconds one `show` takes, the whole process.
run() {
  local start end
  start=$(date +%s%N)
  "$1" show >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
# One of each first, unmeasured: both find their files in the page cache.
run "$launcher" >/dev/null
run "$scratch/raidctl-plain" >/dev/null
for ((i = 0; i < n; i++)); do
  if (( i % 2 )); then
    plain=$(run "$scratch/raidctl-plain"); shared=$(run "$launcher")
  else
    shared=$(run "$launcher"); plain=$(run "$scratch/raidctl-plain")
  fi
  echo "$shared $plain"
done >"$scratch/pairs"

echo "load: $(uptime)"
awk -v n="$n" '
  function quantile(a, k, q,   pos, lo) { pos = (k - 1) * q + 1; lo = int(pos);
    return lo >= k ? a[k] : a[lo] + (pos - lo) * (a[lo + 1] - a[lo]) }
  function sort(a, k,   i, j, t) { for (i = 2; i <= k; i++) { t = a[i];
    for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
  { r[NR] = $1 / $2; s[NR] = $1; p[NR] = $2 }
  END {
    sort(r, NR); sort(s, NR); sort(p, NR)
    printf "raidctl show, %d pairs: with the archive %.0f ms, without %.0f ms (medians)\n",
           NR, quantile(s, NR, 0.5) / 1000, quantile(p, NR, 0.5) / 1000
    printf "ratio with/without: median %.3f, interquartile range %.3f to %.3f\n",
           quantile(r, NR, 0.5), quantile(r, NR, 0.25), quantile(r, NR, 0.75)
  }' "$scratch/pairs"
