#!/bin/sh
# A default configure on a machine that lacks the optional packages succeeds;
# each part it leaves out says so in one line naming the command that
# installs what it needs. The jars of /usr/share/java (picocli, JUnit, JNA)
# are hidden first alone (Google Benchmark then stays, as on the machine
# image), then with GoogleTest and Google Benchmark too.
# usage: configure_without_optional.sh SOURCE_DIR WORK_DIR
set -eu
src=$1
work=$2
check() {
  rm -rf "$work"
  if ! out=$(cmake -S "$src" -B "$work" -G Ninja -DCMAKE_IGNORE_PATH=/usr/share/java "$@" 2>&1); then
    echo "$out"
    echo "configure failed with $*"
    exit 1
  fi
}
expect() {
  for part in "$@"; do
    if ! echo "$out" | grep -q "^-- $part .*: scripts/deps.sh [a-z]* installs"; then
      echo "$out"
      echo "no notice for: $part"
      exit 1
    fi
  done
}
check
expect "Benchmark program off" "raidctl off" "Java test suites off"
check -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
expect "Benchmark program off" "raidctl off" "Java test suites off" "Native test suites off"
rm -rf "$work"
echo "configures without the optional packages"
