#!/usr/bin/env bash
# The Windows test program on a state file (VORMEX_STATE), under Wine:
#   state_runs.sh alone  <wine> <program> <DLL folder> <scratch folder>
#     the whole table again, on a state file made anew;
#   state_runs.sh shared <wine> <program> <DLL folder> <scratch folder>
#     two processes side by side on one state file, each reading while the
#     other changes, both changes found by both.
# Every native method within 8 KB of stack, the system DLLs' included.
set -u
mode=$1 wine=$2 program=$3 dlls=$4 scratch=$5
rm -rf "$scratch"
mkdir -p "$scratch"
ceilings=(--stack-ceiling=8192 --total-stack-ceiling=8192)
case "$mode" in
  alone)
    VORMEX_STATE="Z:$scratch/state.json" "$wine" "$program" "${ceilings[@]}" "Z:$dlls"
    ;;
  shared)
    for writer in 1 2; do
      VORMEX_STATE="Z:$scratch/state.json" "$wine" "$program" "${ceilings[@]}" --shared-state=$writer "Z:$dlls" \
        >"$scratch/writer$writer.txt" 2>&1 &
      pids[$writer]=$!
    done
    status=0
    for writer in 1 2; do
      wait "${pids[$writer]}" || status=1
      cat "$scratch/writer$writer.txt"
    done
    exit $status
    ;;
  *)
    echo "state_runs.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
