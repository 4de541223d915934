#!/usr/bin/env bash
# Installs the Debian packages a task needs, when they are missing.
# Usage: scripts/deps.sh console|base|windows|i686|fuzz|bench|package|prometheus ...
#   console  what raidctl needs: the bridge, the library, the jars, the launcher
#   base     console and the test suites (groff-base: the manual page check; Jackson: the
#            typed records' JSON round trip)
#   i686     the 32-bit Linux build and the libraries of the unpacked 32-bit JVM
#   prometheus  the Prometheus server and promtool, for the metrics' and alert rules' tests
set -euo pipefail

packages_for() {
  case "$1" in
    console) echo cmake ninja-build g++ make openjdk-17-jdk-headless nlohmann-json3-dev libpicocli-java ;;
    base) echo "$(packages_for console) libgtest-dev junit5 groff-base libjackson2-databind-java" ;;
    windows) echo g++-mingw-w64-i686 gcc-mingw-w64-i686-win32-runtime mingw-w64-tools wine wine32:i386 zip unzip ;;
    i686) echo g++-multilib lib32z1 libgtest-dev:i386 ;;
    fuzz) echo clang libclang-rt-14-dev ;;
    bench) echo libbenchmark-dev libjna-java ;;
    package) echo dpkg-dev lintian maven libmaven-compiler-plugin-java libmaven-jar-plugin-java \
      libmaven-resources-plugin-java libsurefire-java libmaven-install-plugin-java ;;
    prometheus) echo prometheus ;;
    *) echo "unknown package set: $1" >&2; exit 2 ;;
  esac
}

missing=()
need_i386=0
for set in "$@"; do
  for p in $(packages_for "$set"); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
      [[ "$p" == *:i386 ]] && need_i386=1
    fi
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -q i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}" >&2
# The tests want the prometheus package's programs, not its service: where
# nothing else keeps services from starting on install, a policy-rc.d of
# this run does (otherwise the package would start a server on every
# address, port 9090).
policy=""
if [[ " ${missing[*]} " == *" prometheus "* ]] && [ ! -e /usr/sbin/policy-rc.d ]; then
  policy=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\n# made by scripts/deps.sh while it installs prometheus\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
