#!/usr/bin/env bash
# Robustness check: kills `nembrix gallery add` with SIGKILL at random moments, then checks that
# every set the store lists has its final picture, blend mask and a 288-byte homography file.
# Usage: scripts/kill_during_add.sh [RUNS] (default 50); needs the release build.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NEMBRIX="$ROOT/build/src/cli/nembrix"
RUNS="${1:-50}"
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
export XDG_STATE_HOME="$HOME_DIR/state"
set_dir="$ROOT/samples/street"
add=("$NEMBRIX" --home "$HOME_DIR" gallery add "$set_dir/1.jpg" "$set_dir/2.jpg"
    "$set_dir/back.jpg")
# One whole run measures how long a run takes on this machine now; the kills are spread over
# that time and a little beyond.
start=$(date +%s%N)
"${add[@]}" >/dev/null 2>&1 || { echo "a run without a kill failed"; exit 1; }
span_ms=$(( ($(date +%s%N) - start) / 1000000 * 12 / 10 + 1 ))
for _ in $(seq 1 "$RUNS"); do
    "${add[@]}" >/dev/null 2>&1 &
    pid=$!
    delay_ms=$(( (RANDOM * 32768 + RANDOM) % span_ms ))
    sleep "$((delay_ms / 1000)).$(printf %03d $((delay_ms % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
listed=0
incomplete=0
while IFS=$'\t' read -r index _key base kinds; do
    [[ "$index" == \#* ]] && continue  # header lines
    listed=$((listed + 1))
    for kind in 6 7 8; do
        case ",$kinds," in
        *",$kind,"*) ;;
        *) echo "set $index ($base) lacks file kind $kind"; incomplete=$((incomplete + 1)) ;;
        esac
    done
    size=$(stat -c %s "$HOME_DIR/${base}homography.dat" 2>/dev/null || echo 0)
    [[ "$size" == 288 ]] || { echo "set $index ($base): homography file of $size bytes"; incomplete=$((incomplete + 1)); }
done < <("$NEMBRIX" --home "$HOME_DIR" gallery list)
echo "runs: $RUNS, sets listed: $listed, incomplete: $incomplete"
[[ $incomplete -eq 0 ]]
