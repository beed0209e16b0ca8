#!/bin/bash
# Drives nembrix-app in a real window under a virtual X display: the first start's controls, the
# web page link from the welcome overlay (through a stand-in for the desktop's handler), three
# shots with the folder camera on samples/street, processing, the editor (turned and back,
# staying on the display) and Save; the gallery left alone draws nothing; then checks the stored
# set (its row and files), that its final picture shows the scene upright, and that the window
# shows the capture screen again.
#
#   xvfb-run -a -s "-screen 0 800x1300x24" bash window_flow.sh NEMBRIX_APP NEMBRIX_CLI SAMPLES \
#       WORKDIR UPRIGHT_CHECK
set -eu
APP=$1 CLI=$2 SAMPLES=$3 WORK=$4 UPRIGHT_CHECK=$5
HERE=$(cd "$(dirname "$0")" && pwd)
rm -rf "$WORK" && mkdir -p "$WORK/home" "$WORK/config"
export NEMBRIX_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"

# Links: a stand-in for the desktop's handler, first on PATH, writes down what it was given.
WEB_PAGE="https://example.org/nembrix?from=window-test"
install_link_handler() {
    mkdir -p "$WORK/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/opened.txt"\n' "$WORK" > "$WORK/bin/xdg-open"
    chmod +x "$WORK/bin/xdg-open"
    export PATH="$WORK/bin:$PATH"
    printf '{"productWebPageURL": "%s"}\n' "$WEB_PAGE" > "$WORK/config/settings.json"
}
install_link_handler

# --verbose copies the application's log to stderr, where the waits below look for its lines.
"$APP" --verbose --home "$WORK/home" --camera-dir "$SAMPLES/street" > "$WORK/app.log" 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT
WID=$(timeout 30 xdotool search --sync --onlyvisible --name Nembrix | head -1)
eval "$(xdotool getwindowgeometry --shell "$WID")"
# With the desktop's camera the window opens in landscape: the 568x320-point phone screen, scaled
# to fit the window (SCALE pixels per point).
[ "$WIDTH" -gt "$HEIGHT" ] || { echo "window is ${WIDTH}x$HEIGHT, not landscape"; exit 1; }
SCALE=$(awk -v w="$WIDTH" 'BEGIN { print w / 568 }')
px() { awk -v s="$SCALE" -v v="$1" 'BEGIN { printf "%d", v * s + 0.5 }'; }
tap() { xdotool mousemove $((X + $(px "$1"))) $((Y + $(px "$2"))) click 1; }
shot() { xwd -root -silent > "$WORK/$1.xwd"; }
# Mean colour of a rectangle given in points.
colour() { python3 "$HERE/xwd_crop.py" "$WORK/$1.xwd" $((X + $(px "$2"))) $((Y + $(px "$3"))) $(px "$4") $(px "$5") "$WORK/$1-part.png"; }
wait_for_log() {
    for _ in $(seq 1 "$2"); do grep -q "$1" "$WORK/app.log" && return 0; sleep 1; done
    echo "no \"$1\" in the log"; tail -20 "$WORK/app.log"; exit 1
}
close() { # $1 $2: two colours "r g b"; true when no channel differs by more than 25
    python3 -c "import sys; a=list(map(int,sys.argv[1].split())); b=list(map(int,sys.argv[2].split())); sys.exit(max(abs(x-y) for x,y in zip(a,b))>25)" "$1" "$2"
}
# Waits for the screen instead of for a time a busy machine may overrun: dumps the screen every
# half second (at most $7 times) until the rectangle $2..$5 (points) shows the same mean colour in
# two dumps in a row (an animation there is over) and that colour is not close to $6 ("-" for
# any); prints it, the dump is $WORK/$1.xwd.
settled_colour() {
    local previous="" current=""
    for _ in $(seq 1 "$7"); do
        shot "$1"
        current=$(colour "$1" "$2" "$3" "$4" "$5")
        if [ "$current" = "$previous" ] && { [ "$6" = - ] || ! close "$current" "$6"; }; then
            echo "$current"
            return 0
        fi
        previous=$current
        sleep 0.5
    done
    echo "the screen at $2 $3 $4 $5 did not settle away from \"$6\" (last \"$current\")" >&2
    tail -20 "$WORK/app.log" >&2
    exit 1
}

# --- The first start's keyboard and mouse controls: shown over the info, a tap takes them away
# and the settings remember it.
controls_overlay_goes() {
    wait_for_log "Showing the keyboard and mouse controls" 240
    tap 284 160
    wait_for_log "Keyboard and mouse controls seen" 120
    grep -q '"desktopControlsSeen"' "$WORK/config/settings.json" ||
        { echo "the settings do not remember the controls were seen"; exit 1; }
}

# --- Turning keeps the window on the display: Ctrl+Left turns the device from the landscape it
# starts in to portrait (the editor turns with it), the window's centre stays where it can and
# the window stays inside the display; Ctrl+Right turns it back, still on the display.
DISPLAY_W=$(xdotool getdisplaygeometry | cut -d' ' -f1)
DISPLAY_H=$(xdotool getdisplaygeometry | cut -d' ' -f2)
on_display() { # $1: what; the window's geometry ($X $Y $WIDTH $HEIGHT) lies within the display
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$DISPLAY_W" ] &&
        [ $((Y + HEIGHT)) -le "$DISPLAY_H" ] ||
        { echo "$1: window ${WIDTH}x$HEIGHT at $X,$Y is off the ${DISPLAY_W}x$DISPLAY_H display"; exit 1; }
}
wait_for_shape() { # $1 landscape|portrait: waits for the window to take that shape
    for _ in $(seq 1 120); do
        eval "$(xdotool getwindowgeometry --shell "$WID")"
        if [ "$1" = landscape ] && [ "$WIDTH" -gt "$HEIGHT" ]; then return 0; fi
        if [ "$1" = portrait ] && [ "$WIDTH" -lt "$HEIGHT" ]; then return 0; fi
        sleep 0.5
    done
    echo "the window did not turn $1 (${WIDTH}x$HEIGHT)"; tail -20 "$WORK/app.log"; exit 1
}
turn_stays_on_screen() {
    local width=$WIDTH height=$HEIGHT x=$X y=$Y
    xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+Left
    wait_for_shape portrait
    echo "turned: ${WIDTH}x$HEIGHT at $X,$Y"
    on_display "turned"
    xdotool key --clearmodifiers ctrl+Right
    wait_for_shape landscape
    on_display "turned back"
    # Opening and turning size the window by one rule: turned there and back, it has the size it
    # opened with (a window shrunk to fit the display as it opened stays so).
    [ "$WIDTH" -eq "$width" ] && [ "$HEIGHT" -eq "$height" ] ||
        { echo "turned back, the window is ${WIDTH}x$HEIGHT, not ${width}x$height"; exit 1; }
    echo "turned back: ${WIDTH}x$HEIGHT at $X,$Y (before the turn ${width}x$height at $x,$y)"
    SCALE=$(awk -v w="$WIDTH" 'BEGIN { print w / 568 }')
}

# --- Idle: a screen nobody touches draws nothing. With --verbose the window logs each time it
# falls idle after drawing; once the gallery has settled (a stretch with no frame at all, waited
# for with a bound), a further stretch without input must add no such line.
idle_lines() { grep -c "Window idle after" "$WORK/app.log" || true; }
idle_draws_nothing() {
    local before quiet=""
    for _ in $(seq 1 40); do
        before=$(idle_lines)
        sleep 2
        [ "$(idle_lines)" = "$before" ] && [ "$before" -gt 0 ] && { quiet=yes; break; }
    done
    [ -n "$quiet" ] || { echo "the $1 never stopped drawing"; tail -5 "$WORK/app.log"; exit 1; }
    # The status bar's clock is the one thing that changes by itself (the window notices a new
    # minute up to 5 s late): a stretch in which, or shortly before which, the minute turned is
    # measured again.
    local ticks_before ticks_after minute
    for _ in 1 2 3; do
        minute=$(date -d "-6 sec" +%H%M)
        before=$(idle_lines)
        ticks_before=$(awk '{print $14 + $15}' "/proc/$PID/stat")
        sleep 4
        ticks_after=$(awk '{print $14 + $15}' "/proc/$PID/stat")
        if [ "$(idle_lines)" = "$before" ]; then
            echo "$1 idle: $((ticks_after - ticks_before)) clock ticks of processor time in 4 s"
            return 0
        fi
        [ "$(date +%H%M)" != "$minute" ] ||
            { echo "the $1 drew frames while nothing changed"; grep "Window idle after" "$WORK/app.log" | tail -3; exit 1; }
        sleep 1   # the redrawn clock's frame ends
    done
    echo "the $1 kept drawing"; exit 1
}

SHUTTER="304 276 40 36"  # the shutter button in the bottom bar
SHUTTER_TAP="324 294"
SAVE="500 27 56 18"      # the editor's Save button
SAVE_TAP="528 36"
# The welcome overlay covers the whole screen, the shutter too, once the screen is drawn.
OVERLAY=$(settled_colour start $SHUTTER "0 0 0" 240)

# The overlay's "Web page" button opens the product's page with the desktop's handler.
check_link_opened() {
    tap 284 237
    for _ in $(seq 1 60); do
        [ -s "$WORK/opened.txt" ] && break
        sleep 0.5
    done
    [ "$(cat "$WORK/opened.txt" 2>/dev/null)" = "$WEB_PAGE" ] ||
        { echo "the web page did not reach the handler: \"$(cat "$WORK/opened.txt" 2>/dev/null)\""; exit 1; }
}
controls_overlay_goes
check_link_opened
tap 284 40               # the welcome overlay goes
CAPTURE=$(settled_colour capture $SHUTTER "$OVERLAY" 240)
CAPTURE_SAVE_AREA=$(colour capture $SAVE)
# The shutter works again in the same turn of the main loop that logs the stored picture.
tap $SHUTTER_TAP
wait_for_log "Setting image 1" 120
tap $SHUTTER_TAP
wait_for_log "Setting image 2" 120
tap $SHUTTER_TAP
wait_for_log "scale set to" 300   # processed; the editor shows the result
SAVE_COLOUR=$(settled_colour editor $SAVE "$CAPTURE_SAVE_AREA" 240)
turn_stays_on_screen
SAVE_COLOUR=$(settled_colour editor $SAVE "$CAPTURE_SAVE_AREA" 240)
tap $SAVE_TAP
for _ in $(seq 1 240); do
    [ "$("$CLI" --home "$WORK/home" --quiet gallery list | grep -vc '^#')" -ge 1 ] && break
    sleep 0.5
done
# Saved: the editor's stack goes and the capture screen shows again.
for _ in $(seq 1 240); do
    shot after
    close "$CAPTURE" "$(colour after $SHUTTER)" && ! close "$SAVE_COLOUR" "$(colour after $SAVE)" && break
    sleep 0.5
done
# The gallery (the button left in the capture screen's bar) with the saved set in it.
tap 37 294               # (the bottom bar of the landscape capture screen)
wait_for_log "Window idle after" 120
idle_draws_nothing gallery
kill $PID
trap - EXIT

# The listing starts with header lines marked "#".
LIST=$("$CLI" --home "$WORK/home" --quiet gallery list | grep -v '^#')
echo "$LIST"
[ "$(echo "$LIST" | wc -l)" = 1 ] || { echo "expected one stored set"; exit 1; }
BASE=$(ls "$WORK/home" | sed -n 's/^\(image[0-9]*_\)final\.jpg$/\1/p' | head -1)
[ -n "$BASE" ] || { echo "no final picture"; ls "$WORK/home"; exit 1; }
for suffix in final.jpg finalThumbP.jpg finalThumbL.jpg 1.jpg 2.jpg homography.dat; do
    [ -s "$WORK/home/$BASE$suffix" ] || { echo "missing $BASE$suffix"; ls "$WORK/home"; exit 1; }
done
for left in "$WORK"/home/captures-*; do
    [ ! -e "$left" ] || { echo "temporary captures left behind: $left"; exit 1; }
done
# The final picture, turned by its orientation tag as viewers turn it, shows the street upright.
check_upright_result() {
    "$UPRIGHT_CHECK" "$WORK/home/${BASE}final.jpg" "$SAMPLES/street/1.jpg" ||
        { echo "the stored final picture is not upright"; exit 1; }
}
check_upright_result
AFTER_SHUTTER=$(colour after $SHUTTER)
AFTER_SAVE=$(colour after $SAVE)
echo "shutter: capture $CAPTURE, after $AFTER_SHUTTER; save area: editor $SAVE_COLOUR, after $AFTER_SAVE"
close "$CAPTURE" "$AFTER_SHUTTER" || { echo "the capture screen's shutter is not shown again"; exit 1; }
! close "$SAVE_COLOUR" "$AFTER_SAVE" || { echo "the editor still shows"; exit 1; }
echo "window flow passed"
