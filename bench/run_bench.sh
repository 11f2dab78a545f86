#!/usr/bin/env bash
# Copy benchmark: this program beside cp -a and rsync -a on generated trees,
# in one run, the tools alternating, median of the rounds. The program
# flushes the destination before it reports success, so each reference is
# also timed followed by "sync -f DST" (the durable reference).
#
# Usage: bench/run_bench.sh [options] [build dir] [work dir]
# (a work dir given is kept with its trees for the next run; else a fresh one
# is made and removed at the end)
#   --cases LIST   comma-separated cases: A,B,C,D (default) or scale
#                  (1,000,000 files of 1 KiB: run it by hand, it needs
#                  several minutes and about 10 GB)
#   --rounds N     rounds per case (default 3; the median is reported)
#   --percent P    tree sizes in percent (default 100; the CI smoke run uses 2)
#   --check        compare every output tree with cp's and fail on a difference
#   --threads N    copy threads of the program (default 2)
# Prints per case each tool's median time, the program's peak RSS and the
# ratios program / reference; "best durable" is the faster of the references
# that end with a flush.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CASES="A,B,C,D"; ROUNDS=3; PERCENT=100; CHECK=0; THREADS=2
while [ $# -gt 0 ]; do
  case "$1" in
    --cases) CASES="$2"; shift 2 ;;
    --rounds) ROUNDS="$2"; shift 2 ;;
    --percent) PERCENT="$2"; shift 2 ;;
    --check) CHECK=1; shift ;;
    --threads) THREADS="$2"; shift 2 ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
BIN="${1:-$ROOT/build}/bin/vorsa-backup"
[ -x "$BIN" ] || { echo "build the program first: $BIN" >&2; exit 1; }
for tool in cp rsync python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing" >&2; exit 77; }
done
if [ -n "${2:-}" ]; then
  WORK="$2"
else  # a folder of its own, removed at the end
  WORK="$(mktemp -d /var/tmp/vorsa-bench.XXXXXX)"
  trap 'rm -rf "$WORK"' EXIT
fi
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME/Vorsa" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
FAILED=0

# "seconds maxrss_kib" of one command; a failing command fails the bench.
measure() {
  local f rc=0
  f=$(mktemp)
  /usr/bin/time -o "$f" -f '%e %M' "$@" >/dev/null 2>"$f.err" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "FAILED ($rc): $*" >&2; tail -5 "$f.err" >&2; FAILED=1
  fi
  tail -1 "$f"
  rm -f "$f" "$f.err"
}
settle() { sync; }
# Every tool starts from a warm page cache: the source's metadata and data
# read once more (what an earlier tool wrote may have pushed them out).
warm() { tar -cf - "$1" 2>/dev/null | cat >/dev/null; }
gone() { for d in "$@"; do [ -e "$d" ] && rm -rf "$d"; done; settle; }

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
vorsa() { "$BIN" -runprofile "$1" -nopreview -exit; }
export -f vorsa; export BIN

# Samples per tool, "time rss" lines in $WORK/samples/<case>.<tool>.
record() {  # case tool "time rss"
  echo "$3" >> "$WORK/samples/$1.$2"
}
median() {  # file column -> median
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { if (NR == 0) print 0; else print v[int((NR + 1) / 2)] }'
}
summary() {  # case "tool label" ... ; the program's figures first
  local c="$1"; shift
  local pt pm
  pt=$(median "$WORK/samples/$c.vorsa" 1); pm=$(median "$WORK/samples/$c.vorsa" 2)
  printf '%-6s %-34s %8.2f s  peak RSS %7.1f MB\n' "$c" "vorsa" "$pt" "$(awk -v m="$pm" 'BEGIN { print m / 1024 }')"
  local best=0
  for entry in "$@"; do
    local tool="${entry%%:*}" label="${entry#*:}" t
    t=$(median "$WORK/samples/$c.$tool" 1)
    printf '%-6s %-34s %8.2f s  ratio vorsa/this %.2f\n' "$c" "$label" "$t" "$(awk -v a="$pt" -v b="$t" 'BEGIN { print (b > 0 ? a / b : 0) }')"
    case "$tool" in *sync) if awk -v t="$t" -v b="$best" 'BEGIN { exit !(b == 0 || t < b) }'; then best=$t; fi ;; esac
  done
  if [ "$best" != 0 ]; then
    printf '%-6s %-34s %8.2f s  ratio vorsa/this %.2f\n' "$c" "best durable reference" "$best" \
      "$(awk -v a="$pt" -v b="$best" 'BEGIN { print a / b }')"
  fi
}
same() {  # tree tree: fail the bench on a difference
  [ "$CHECK" = 1 ] || return 0
  if ! diff -r --no-dereference "$1" "$2" >/dev/null; then
    echo "DIFFERENT: $1 and $2" >&2; FAILED=1
  fi
}

makeSmall() {  # folder files-per-folder folders
  [ -d "$1" ] && return 0
  python3 - "$1" "$2" "$3" <<'EOP'
import os, sys
root, per, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
block = os.urandom(1024)
for d in range(folders):
    p = os.path.join(root, "d%04d" % d)
    os.makedirs(p)
    for f in range(per):
        with open(os.path.join(p, "f%03d.bin" % f), "wb") as fh:
            fh.write(block[f % 1024:] + block[:f % 1024])
EOP
}
# The changed tree of case D: 5 % of the files one byte longer, 1 % deleted.
makeChanged() {  # original changed
  [ -d "$2" ] && return 0
  cp -a "$1" "$2"
  python3 - "$2" <<'EOP'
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
}

: > "$XDG_CONFIG_HOME/Vorsa/profiles.dat"
if [ "$THREADS" -gt 1 ]; then MT=1; else MT=0; fi
printf '[settings]\neventloggingtype=elLogEverything\nlanguage=1\nusemultithreading=%s\nmtmaxthreadnr=%s\nmtmincopyvolume=0\n' \
  "$MT" "$THREADS" > "$XDG_CONFIG_HOME/Vorsa/settings.dat"
rm -rf "$WORK/samples"; mkdir -p "$WORK/samples"

FOLDERS=$(( 1000 * PERCENT / 100 )); [ "$FOLDERS" -ge 1 ] || FOLDERS=1
BIGCOUNT=$(( 20 * PERCENT / 100 )); [ "$BIGCOUNT" -ge 1 ] || BIGCOUNT=1
SMALL="$WORK/small-$FOLDERS"
echo "== $(date -u '+%F %T') UTC, load $(cut -d' ' -f1-3 /proc/loadavg), $ROUNDS round(s), $PERCENT %, $THREADS copy thread(s)"
echo "== trees in $WORK"

# One round of a first copy: the program (profile named like the case) into
# out<case>, then each reference into its own folder.
firstCopy() {  # case source
  local c="$1" src="$2"
  warm "$src"; record "$c" vorsa "$(measure bash -c 'vorsa "$1"' _ "$c")"; settle
  warm "$src"; record "$c" cp "$(measure cp -a "$src" "$WORK/cp$c")"; settle
  warm "$src"; record "$c" cpsync "$(measure bash -c 'cp -a "$1" "$2" && sync -f "$2"' _ "$src" "$WORK/cps$c")"
  warm "$src"; record "$c" rs "$(measure rsync -a "$src/" "$WORK/rs$c/")"; settle
  warm "$src"; record "$c" rssync "$(measure bash -c 'rsync -a "$1/" "$2/" && sync -f "$2"' _ "$src" "$WORK/rss$c")"
}

# A first copy and B the same run again, nothing changed.
caseAB() {
  makeSmall "$SMALL" 100 "$FOLDERS"
  : > "$XDG_CONFIG_HOME/Vorsa/profiles.dat"
  profile A "$SMALL" "$WORK/outA" 1
  for r in $(seq 1 "$ROUNDS"); do
    gone "$WORK/outA" "$WORK/cpA" "$WORK/cpsA" "$WORK/rsA" "$WORK/rssA"
    firstCopy A "$SMALL"
    same "$WORK/cpA" "$WORK/outA"
    if [[ ",$CASES," == *,B,* ]]; then
      settle
      record B vorsa "$(measure bash -c 'vorsa A')"; settle
      record B rs "$(measure rsync -a --delete "$SMALL/" "$WORK/rsA/")"; settle
      record B rssync "$(measure bash -c 'rsync -a --delete "$1/" "$2/" && sync -f "$2"' _ "$SMALL" "$WORK/rssA")"
      same "$WORK/cpA" "$WORK/outA"
    fi
  done
  summary A "cp:cp -a" "cpsync:cp -a && sync -f" "rs:rsync -a" "rssync:rsync -a && sync -f"
  [[ ",$CASES," == *,B,* ]] && summary B "rs:rsync -a --delete" "rssync:rsync -a --delete && sync -f"
  gone "$WORK/outA" "$WORK/cpA" "$WORK/cpsA" "$WORK/rsA" "$WORK/rssA"
}

caseC() {
  local big="$WORK/big-$BIGCOUNT"
  if [ ! -d "$big" ]; then
    mkdir -p "$big"
    for i in $(seq 1 "$BIGCOUNT"); do head -c $(( 64 * 1048576 * (PERCENT < 100 ? PERCENT : 100) / 100 )) /dev/urandom > "$big/file$i.bin"; done
  fi
  : > "$XDG_CONFIG_HOME/Vorsa/profiles.dat"
  profile C "$big" "$WORK/outC" 1
  for r in $(seq 1 "$ROUNDS"); do
    gone "$WORK/outC" "$WORK/cpC" "$WORK/cpsC" "$WORK/rsC" "$WORK/rssC"
    firstCopy C "$big"
    same "$WORK/cpC" "$WORK/outC"
    gone "$WORK/outC" "$WORK/cpC" "$WORK/cpsC" "$WORK/rsC" "$WORK/rssC"
  done
  summary C "cp:cp -a" "cpsync:cp -a && sync -f" "rs:rsync -a" "rssync:rsync -a && sync -f"
}

caseD() {
  makeSmall "$SMALL" 100 "$FOLDERS"
  local changed="$WORK/changed-$FOLDERS"
  makeChanged "$SMALL" "$changed"
  : > "$XDG_CONFIG_HOME/Vorsa/profiles.dat"
  profile D "$changed" "$WORK/outD" 7
  for r in $(seq 1 "$ROUNDS"); do
    gone "$WORK/outD" "$WORK/rsD" "$WORK/rssD"
    cp -a "$SMALL" "$WORK/outD"; cp -a "$SMALL" "$WORK/rsD"; cp -a "$SMALL" "$WORK/rssD"; settle
    record D vorsa "$(measure bash -c 'vorsa D')"; settle
    record D rs "$(measure rsync -a --delete "$changed/" "$WORK/rsD/")"; settle
    record D rssync "$(measure bash -c 'rsync -a --delete "$1/" "$2/" && sync -f "$2"' _ "$changed" "$WORK/rssD")"
    same "$changed" "$WORK/outD"
  done
  summary D "rs:rsync -a --delete" "rssync:rsync -a --delete && sync -f"
  gone "$WORK/outD" "$WORK/rsD" "$WORK/rssD"
}

# 1,000,000 files of 1 KiB: 10,000 folders of 100.
caseScale() {
  local tree="$WORK/scale"
  makeSmall "$tree" 100 10000
  : > "$XDG_CONFIG_HOME/Vorsa/profiles.dat"
  profile S "$tree" "$WORK/outS" 1
  for r in $(seq 1 "$ROUNDS"); do
    gone "$WORK/outS" "$WORK/cpsS"
    warm "$tree"; record S vorsa "$(measure bash -c 'vorsa S')"; settle
    warm "$tree"; record S cpsync "$(measure bash -c 'cp -a "$1" "$2" && sync -f "$2"' _ "$tree" "$WORK/cpsS")"
    same "$WORK/cpsS" "$WORK/outS"
  done
  summary S "cpsync:cp -a && sync -f"
  gone "$WORK/outS" "$WORK/cpsS"
}

[[ ",$CASES," == *,A,* || ",$CASES," == *,B,* ]] && caseAB
[[ ",$CASES," == *,C,* ]] && caseC
[[ ",$CASES," == *,D,* ]] && caseD
[[ ",$CASES," == *,scale,* ]] && caseScale
echo "== done, load $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$FAILED"
