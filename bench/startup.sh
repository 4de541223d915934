#!/usr/bin/env bash
# Whole-process start-up of the console: each case below run N times with
# the build's class-data archive and N times without it (the same launcher,
# its archive path pointed at nothing), every case and both launchers taking
# turns within a round so that a burst of load falls on all of them. Prints,
# per case, the median, interquartile range and range in milliseconds with
# the archive, the median without it, the target and the verdict: "met" when
# the upper quartile meets the target, "MISSED" when the lower quartile
# misses it, "within the spread" otherwise. Given a second build folder
# (another version, e.g. one built from an older commit), its launcher takes
# its turns too, with its own archive, and each case shows its median and
# the median of the paired ratios (this build / that one) with their
# interquartile range.
#
# Cases: status, show, --version and --help on the built-in machine (each
# run sees a machine of its own: VORMEX_STATE set but empty), and status and
# show on a large machine, 32 controllers each with 256 physical drives and
# 64 arrays (written by bench/machines/generate.py --large; left out, with a
# line saying so, when python3 is missing).
#
#   bench/startup.sh [BUILD_DIR [N [OTHER_BUILD_DIR]]]    (default: build, 20)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
n="${2:-20}"
other=""
if [ -n "${3:-}" ]; then
  other="$(cd "$3" && pwd)/raidctl"
  [ -x "$other" ] || { echo "startup.sh: no launcher $other" >&2; exit 1; }
fi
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

# name|target in ms|machine (empty: the built-in one)|arguments
cases=("status|80||status" "show|120||show" "--version|80||--version" "--help|80||--help")
if command -v python3 >/dev/null; then
  python3 "$root/bench/machines/generate.py" --large "$scratch/large.json"
  cases+=("large status|300|$scratch/large.json|status" "large show|300|$scratch/large.json|show")
else
  echo "startup.sh: no python3 to write the large machine; its cases are left out"
fi

# Microseconds one run of $launcher_now takes, the whole process: run MACHINE ARGS...
run() {
  local start end machine="$1"
  shift
  start=$(date +%s%N)
  if [ -n "$machine" ]; then
    VORMEX_MACHINE="$machine" "$launcher_now" "$@" >/dev/null 2>&1 || true
  else
    "$launcher_now" "$@" >/dev/null 2>&1 || true
  fi
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
# One round: every case with and without the archive, starting at a
# different case each round.
round() {
  local k=${#cases[@]} i c name target machine args
  for ((i = 0; i < k; i++)); do
    c="${cases[$(( (i + $1) % k ))]}"
    IFS='|' read -r name target machine args <<<"$c"
    local order=(shared plain ${other:+other})
    local m=${#order[@]} j which
    for ((j = 0; j < m; j++)); do
      which="${order[$(( (j + $1 + i) % m ))]}"
      case "$which" in
        shared) launcher_now="$launcher" ;;
        plain) launcher_now="$scratch/raidctl-plain" ;;
        other) launcher_now="$other" ;;
      esac
      # shellcheck disable=SC2086
      echo "$name|$which|$(run "$machine" $args)|$1"
    done
  done
}
# One round first, unmeasured: every file in the page cache.
round 0 >/dev/null
for ((r = 1; r <= n; r++)); do round "$r"; done >"$scratch/runs"

echo "load: $(uptime)"
for c in "${cases[@]}"; do
  IFS='|' read -r name target machine args <<<"$c"
  awk -F'|' -v name="$name" -v target="$target" '
    function quantile(a, k, q,   pos, lo) { pos = (k - 1) * q + 1; lo = int(pos);
      return lo >= k ? a[k] : a[lo] + (pos - lo) * (a[lo + 1] - a[lo]) }
    function sort(a, k,   i, j, t) { for (i = 2; i <= k; i++) { t = a[i];
      for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
    $1 == name && $2 == "shared" { s[++ns] = $3 / 1000; inround[$4] = $3 }
    $1 == name && $2 == "plain" { p[++np] = $3 / 1000 }
    $1 == name && $2 == "other" { o[++no] = $3 / 1000; otherround[$4] = $3 }
    END {
      for (k in otherround) r[++nr] = inround[k] / otherround[k]
      if (nr) { sort(o, no); sort(r, nr) }
      sort(s, ns); sort(p, np)
      lo = quantile(s, ns, 0.25); hi = quantile(s, ns, 0.75)
      verdict = hi <= target ? "met" : lo > target ? "MISSED" : "within the spread"
      printf "%-13s target %4d ms: median %4.0f ms, IQR %4.0f to %4.0f, range %4.0f to %4.0f;" \
             " without the archive %4.0f ms: %s\n",
             name, target, quantile(s, ns, 0.5), lo, hi, s[1], s[ns], quantile(p, np, 0.5), verdict
      if (nr) printf "%-13s the other build: median %4.0f ms; this / other: median %.3f, IQR %.3f to %.3f\n",
                     "", quantile(o, no, 0.5), quantile(r, nr, 0.5), quantile(r, nr, 0.25), quantile(r, nr, 0.75)
    }' "$scratch/runs"
done
echo "($n runs of each, with and without the archive, interleaved)"
