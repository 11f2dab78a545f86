#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
# The shipped program has no command server (it shares "build" with the tests, which turn it on).
"$ROOT/scripts/build.sh" build -DVORSA_BUILD_TESTS=OFF -DVORSA_COMMAND_SERVER=OFF
exec "$ROOT/build/bin/vorsa-backup" "$@"
