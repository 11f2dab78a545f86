#!/usr/bin/env bash
# Copy benchmark: this program against cp -a and rsync -a on generated trees.
# Usage: bench/run_bench.sh [build dir] [work dir]
# Prints wall time, the ratio to the reference tool and peak memory (max RSS).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${1:-$ROOT/build}/bin/vorsa-backup"
WORK="${2:-$(mktemp -d /var/tmp/vorsa-bench.XXXXXX)}"
[ -x "$BIN" ] || { echo "build the program first: $BIN" >&2; exit 1; }
mkdir -p "$WORK"
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME/Vorsa" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# elapsed seconds and max RSS in KiB of one command
measure() {
  local f
  f=$(mktemp)
  /usr/bin/time -o "$f" -f '%e %M' "$@" >/dev/null 2>&1 || true
  tail -1 "$f"
  rm -f "$f"
}
drop() { sync; }

profile() {  # name source destination mode
  cat >> "$XDG_CONFIG_HOME/Vorsa/profiles.dat" <<EOP
[$1]
sourcedir=$2
destinationdir=$3
copymode=$4
askmebeforerunning=0
showpreview=0
enablestatistics=1

EOP
}
runvorsa() { measure "$BIN" -runprofile "$1" -nopreview -exit; }

report() {  # label ours reference refname
  read -r ot om <<<"$2"; read -r rt rm <<<"$3"
  awk -v l="$1" -v ot="$ot" -v om="$om" -v rt="$rt" -v rm="$rm" -v rn="$4" \
    'BEGIN { printf "%-4s vorsa %7.2f s %7.1f MB | %-18s %7.2f s %7.1f MB | ratio %.2f\n", l, ot, om/1024, rn, rt, rm/1024, (rt>0? ot/rt : 0) }'
}

: > "$XDG_CONFIG_HOME/Vorsa/profiles.dat"
printf '[settings]\neventloggingtype=elLogEverything\nlanguage=1\n' > "$XDG_CONFIG_HOME/Vorsa/settings.dat"

echo "== generating trees in $WORK"
SMALL="$WORK/small"
if [ ! -d "$SMALL" ]; then
  python3 - "$SMALL" <<'EOP'
import os, sys
root = sys.argv[1]
block = os.urandom(1024)
for d in range(1000):
    p = os.path.join(root, "d%04d" % d)
    os.makedirs(p)
    for f in range(100):
        with open(os.path.join(p, "f%03d.bin" % f), "wb") as fh:
            fh.write(block[f:] + block[:f])
EOP
fi
BIG="$WORK/big"
if [ ! -d "$BIG" ]; then
  mkdir -p "$BIG"
  for i in $(seq 1 20); do head -c 67108864 /dev/urandom > "$BIG/file$i.bin"; done
fi

profile A "$SMALL" "$WORK/outA" 1
profile C "$BIG" "$WORK/outC" 1
profile D "$SMALL" "$WORK/outD" 7

echo "== A: first copy of 100,000 files of 1 KiB (exact copy)"
rm -rf "$WORK/outA" "$WORK/cpA" "$WORK/rsA"; drop
A=$(runvorsa A); drop
CP=$(measure cp -a "$SMALL" "$WORK/cpA"); drop
RS=$(measure rsync -a "$SMALL/" "$WORK/rsA/")
report A "$A" "$CP" "cp -a"
report A "$A" "$RS" "rsync -a"

echo "== B: the same run again, nothing changed"
drop
B=$(runvorsa A); drop
RSB=$(measure rsync -a --delete "$SMALL/" "$WORK/rsA/")
report B "$B" "$RSB" "rsync -a --delete"

echo "== C: 20 files of 64 MiB"
rm -rf "$WORK/outC" "$WORK/cpC"; drop
C=$(runvorsa C); drop
CPC=$(measure cp -a "$BIG" "$WORK/cpC")
report C "$C" "$CPC" "cp -a"

echo "== D: mirror after 5 % changed and 1 % deleted"
rm -rf "$WORK/outD" "$WORK/rsD"
runvorsa D >/dev/null; rsync -a "$SMALL/" "$WORK/rsD/"
python3 - "$SMALL" <<'EOP'
import os, sys, random
root = sys.argv[1]
random.seed(7)
files = sorted(os.path.join(dp, f) for dp, _, fs in os.walk(root) for f in fs)
random.shuffle(files)
n = len(files)
for p in files[: n * 5 // 100]:
    with open(p, "ab") as fh: fh.write(b"x")
for p in files[n * 5 // 100 : n * 6 // 100]:
    os.remove(p)
EOP
drop
D=$(runvorsa D); drop
RSD=$(measure rsync -a --delete "$SMALL/" "$WORK/rsD/")
report D "$D" "$RSD" "rsync -a --delete"
echo "(trees kept in $WORK; D changed the small tree: delete $SMALL before the next run)"
rm -rf "$SMALL"
