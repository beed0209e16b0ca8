#!/usr/bin/env bash
# Robustness check: four `nembrix gallery add` and two `nembrix gallery delete` at once on one
# documents folder, ROUNDS times; then every listed set must be whole (its pictures, masks and
# photo belong to one set, and reopening it renders its photo again) and no file may be left
# over. The adds mix two sample sets of different sizes, with and without a background, so a
# picture that lands in the wrong set shows.
# Usage: scripts/concurrent_gallery.sh [ROUNDS] (default 20); needs the release build.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NEMBRIX="$ROOT/build/src/cli/nembrix"
ROUNDS="${1:-20}"
HOME_DIR="$(mktemp -d)"
LOGS="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR" "$LOGS"' EXIT
export XDG_STATE_HOME="$LOGS"
street="$ROOT/samples/street"
aloe="$ROOT/samples/plant-aloe"
failed=0
count_sets() { "$NEMBRIX" --home "$HOME_DIR" gallery list | grep -vc '^#'; }
for round in $(seq 1 "$ROUNDS"); do
    sets=$(count_sets)
    pids=()
    "$NEMBRIX" --home "$HOME_DIR" gallery add "$street/1.jpg" "$street/2.jpg" "$street/back.jpg" \
        >/dev/null 2>"$LOGS/add1" & pids+=($!)
    "$NEMBRIX" --home "$HOME_DIR" gallery add "$aloe/1.jpg" "$aloe/2.jpg" "$aloe/back.jpg" \
        >/dev/null 2>"$LOGS/add2" & pids+=($!)
    "$NEMBRIX" --home "$HOME_DIR" gallery add "$street/1.jpg" "$street/2.jpg" --option 2 \
        >/dev/null 2>"$LOGS/add3" & pids+=($!)
    "$NEMBRIX" --home "$HOME_DIR" gallery add "$aloe/1.jpg" "$aloe/2.jpg" \
        >/dev/null 2>"$LOGS/add4" & pids+=($!)
    # Deletes name the sets there were at the start of the round (none in the first one).
    for _ in 1 2; do
        if ((sets > 0)); then
            "$NEMBRIX" --home "$HOME_DIR" gallery delete 0 >/dev/null 2>>"$LOGS/delete" & pids+=($!)
        fi
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || { failed=$((failed + 1)); echo "round $round: a command failed"; }
    done
done
check="$("$NEMBRIX" --home "$HOME_DIR" gallery check)"
status=$?
grep -v $'\twhole$' <<<"$check"
echo "rounds: $ROUNDS, failed commands: $failed"
[[ $status -eq 0 && $failed -eq 0 ]]
