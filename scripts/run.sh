#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" build -DVORSA_BUILD_TESTS=OFF
exec "$ROOT/build/bin/vorsa-backup" "$@"
