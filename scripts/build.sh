#!/usr/bin/env bash
# Configures and builds one build directory: build.sh <dir> [extra cmake args]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$1"; shift
cmake -S "$ROOT" -B "$ROOT/$DIR" -G Ninja "$@" >/dev/null
cmake --build "$ROOT/$DIR" -j "$(nproc)"
