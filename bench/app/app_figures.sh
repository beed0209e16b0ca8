#!/usr/bin/env bash
# The application's figures on a 2000x1500 set (samples/street scaled up), taken with the folder
# camera in a real window under a virtual X display: the time from the third shot (the volume
# button, Page Up) to the editor showing the result ("scale set to" in the log), and the resident
# memory of the process once the editor shows (VmRSS sampled each 0.25 s for 5 s: the last and the
# largest, and the peak VmHWM). Not a test: a busy machine gives longer times.
#
#   xvfb-run -a -s "-screen 0 1600x1200x24" bench/app/app_figures.sh [BUILD_DIR] [WORKDIR]
#
# Needs the release build, xdotool, g++ and OpenCV's development files.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
WORK="${2:-/tmp/nembrix-app-figures}"
APP="$BUILD/src/app/nembrix-app"
rm -rf "$WORK" && mkdir -p "$WORK/set" "$WORK/home" "$WORK/config"
g++ -O2 -std=c++17 "$HERE/scale_set.cpp" -o "$WORK/scale_set" $(pkg-config --cflags --libs opencv4)
"$WORK/scale_set" "$ROOT/samples/street" "$WORK/set" 2000 1500
export NEMBRIX_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"

# Without --verbose, as a person starts it: the waits read the log file.
LOG="$WORK/state/nembrix/nembrix.log"
"$APP" --home "$WORK/home" --camera-dir "$WORK/set" >"$WORK/app.out" 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT
WID=$(timeout 30 xdotool search --sync --onlyvisible --name Nembrix | head -1)
eval "$(xdotool getwindowgeometry --shell "$WID")"

now() { date +%s.%N; }
# Waits (bounded) for the $2-th line holding $1.
wait_for() {
    for _ in $(seq 1 1200); do
        [ "$(grep -cs "$1" "$LOG" || true)" -ge "${2:-1}" ] && return 0
        sleep 0.05
    done
    echo "no \"$1\" in the log" >&2
    tail -20 "$LOG" "$WORK/app.out" >&2
    exit 1
}
shutter() { xdotool windowfocus --sync "$WID" key Page_Up; }

# The welcome overlay goes with a tap anywhere; the shutter keys work once it is gone.
sleep 2
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 1
shutter
wait_for "Setting image 1"
shutter
wait_for "Setting image 2"
SCALE_LINES=$(grep -cs "scale set to" "$LOG" || true)
START=$(now)
shutter
wait_for "scale set to" $((SCALE_LINES + 1))
SHOWN=$(now)

rss() { awk '/^VmRSS/ {print $2}' "/proc/$PID/status"; }
LARGEST=0
for _ in $(seq 1 20); do
    CURRENT=$(rss)
    [ "$CURRENT" -gt "$LARGEST" ] && LARGEST=$CURRENT
    sleep 0.25
done
PEAK=$(awk '/^VmHWM/ {print $2}' "/proc/$PID/status")
kill $PID
trap - EXIT
awk -v a="$START" -v b="$SHOWN" 'BEGIN { printf "third shot to editor shown: %.2f s\n", b - a }'
echo "resident after processing: ${CURRENT} kB (largest over 5 s: ${LARGEST} kB), peak ${PEAK} kB"
echo "log of the session (start, three shots, processing, editor): $(wc -l <"$LOG") lines," \
    "$(wc -c <"$LOG") bytes, $(grep -vc '^[0-9]\{4\}-' "$LOG" || true) without a time"
