#!/usr/bin/env bash
# Renders every window of the program into PNG files, in German, English and
# French, from a small fixture data folder, on Qt's offscreen platform:
#   scripts/screenshots.sh OUTDIR
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 1
fi
OUT="$(realpath -m "$1")"

"$ROOT/scripts/install-deps.sh"
# Text in the pictures needs a font; a minimal system has none.
if ! dpkg-query -W -f='${Status}' fonts-dejavu-core 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends fonts-dejavu-core fontconfig
fi
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja >/dev/null
cmake --build "$ROOT/build" --target vorsa-screenshots

FIXTURE="$(mktemp -d)"
trap '[ -n "${VORSA_KEEP_FIXTURE:-}" ] || rm -rf "$FIXTURE"' EXIT
DATA="$FIXTURE/data"
mkdir -m 700 "$DATA"
# Stored times are local-clock seconds: the local time taken as if it were UTC.
at() { date -u -d "$1" +%s; }
cat > "$DATA/profiles.dat" <<INI
[Dokumente]
sourcedir=/usr/share/doc
destinationdir=/media/anna/Sicherung/Dokumente
copymode=0
intervalmode=0
group=Arbeit
lastrun=$(at "2026-12-14 08:30:12")
[Fotos]
sourcedir=/home/anna/Bilder
destinationdir=/media/anna/Sicherung/Fotos
copymode=7
intervalmode=3
oadtime=20:00:00
group=Privat
lastrun=$(at "2026-12-13 20:00:01")
nextrun=$(at "2099-12-14 20:00:01")
[Projekte]
setup=0
sourcedir=$FIXTURE/Projekte
destinationdir=/srv/nas/anna/Projekte/aktuell/2026
copymode=6
intervalmode=5
group=Arbeit
lastrun=$(at "2026-12-14 09:12:40")
errorflag=1
datatypeall=0
backups=3
backupdir=/srv/nas/anna/Versionen
excludedays=0|0|0|0|0|-1|-1
runprofilewithdest=1
runprofilewithsource=0
disknameobligation=1
destdiskname=NAS
[Mails archivieren]
setup=0
sourcedir=/home/anna/.thunderbird
destinationdir=/media/anna/Sicherung/Archive
copymode=4
intervalmode=4
interval=7
lastrun=$(at "2026-12-08 18:00:00")
nextrun=$(at "2099-12-15 18:00:00")
[Server-Spiegel]
sourcedir=/var/www
destinationdir=/srv/nas/web
copymode=1
intervalmode=1
interval=30
nextrun=$(at "2099-12-14 10:30:00")
INI
# The advanced profile's lists and the folder its data selection shows.
mkdir -p "$FIXTURE/Projekte/Angebote/2026" "$FIXTURE/Projekte/Rechnungen" "$FIXTURE/Projekte/.git"
echo x > "$FIXTURE/Projekte/Angebote/2026/Kunde A.odt"
echo x > "$FIXTURE/Projekte/Rechnungen/R-0001.pdf"
echo x > "$FIXTURE/Projekte/notizen.txt"
echo x > "$FIXTURE/Projekte/cache.tmp"
printf './Angebote/*\n./notizen.txt\n' > "$DATA/Projekte.ifl.dat"
printf '*.tmp\n' > "$DATA/Projekte.efl.dat"
printf '/usr/bin/mount-nas,--wait,500,1,1\n' > "$DATA/Projekte.rbp.dat"
printf '/usr/bin/notify-send,,0,1,0,0\n' > "$DATA/Projekte.rap.dat"
cat > "$DATA/settings.dat" <<INI
[settings]
profilegroups=Arbeit|Privat
lastselectedprofiles=0
searchoptions=-1|-1|-1|-1|-1|-1|0|
ignoredrives=/media/anna/USB-STICK|/mnt/kamera
savelogsfordays=30
usemultithreading=1
mtmaxthreadnr=4
notenabled=1
notloginrequired=1
notport=587
usessl=1
tlsmode=2
useautoupdater=1
INI
cat > "$DATA/statistics.dat" <<INI
[stats]
errors=17
deleted=1284
copied=48211
moved=3920
archived=12007
dirscopied=2310
dirscreated=2614
dirsdeleted=148
dirsmoved=402
copiedsize=184683200512
deletedsize=3221225472
movedsize=52613349376
archivedsize=21474836480
backupedsize=1073741824
wpr=12
emailssent=64
filesbackuped=967
INI
# The command server's access files.
printf 'anna\n192.168.1.20\n' > "$DATA/server_whitelist.dat"
printf 'gast\n' > "$DATA/server_blacklist.dat"
printf 'Mallory\n203.0.113.7\n' > "$DATA/server_bannedclients.dat"
printf 'anna;192.168.1.20;0\nbuero-pc;192.168.1.31;1\n' > "$DATA/server_permissions.dat"
chmod 600 "$DATA"/*.dat

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
VORSA_SCREENSHOT_RUNNING="Fotos" "$ROOT/build/bin/vorsa-screenshots" "$DATA" "$OUT"
