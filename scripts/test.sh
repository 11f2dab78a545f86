#!/usr/bin/env bash
# Installs what is needed, builds the program twice (plain and with address and
# undefined-behaviour sanitizers) and runs every test in both builds.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
# The number-format tests set a German C locale; a minimal system has none.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# What the permission tests depend on, for reading a failed run's log.
echo "test.sh: uid $(id -u), umask $(umask), TMPDIR ${TMPDIR:-unset}"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

# The tests cover the command server too, so it is built in.
"$ROOT/scripts/build.sh" build -DVORSA_COMMAND_SERVER=ON
(cd "$ROOT/build" && ctest --output-on-failure -j 2 --timeout 600)

if [ "${VORSA_SKIP_SANITIZERS:-0}" != "1" ]; then
  "$ROOT/scripts/build.sh" build-asan -DVORSA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVORSA_COMMAND_SERVER=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$ROOT/build-asan" && ctest --output-on-failure -j 2 --timeout 900)
fi
