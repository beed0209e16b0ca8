#!/usr/bin/env bash
# The main job: builds the programs (no tests, benchmarks or tools) and composes the bundled sample sets into photos, with the
# background picture and without it (two-shot mode, option 1). The analysis runs at 1000 pixels
# (a desktop would otherwise analyse at 500, where thin parts of small walkers can be lost).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages programs
# The build is quiet when it succeeds and shows everything it said when it fails.
build_log="$(mktemp)"
trap 'rm -f "$build_log"' EXIT
if ! build_programs >"$build_log" 2>&1; then
    cat "$build_log" >&2
    echo "The build failed." >&2
    exit 1
fi
mkdir -p "$ROOT/out"
NEMBRIX="$ROOT/build/src/cli/nembrix"
for set in plant-aloe street; do
    dir="$ROOT/samples/$set"
    out="$ROOT/out/$set.jpg"
    "$NEMBRIX" --quiet compose "$dir/1.jpg" "$dir/2.jpg" "$dir/back.jpg" -o "$out" \
        --analysis-resolution 1000 >/dev/null
    echo "Wrote $out (with background)"
    out="$ROOT/out/$set-two-shot.jpg"
    "$NEMBRIX" --quiet compose "$dir/1.jpg" "$dir/2.jpg" -o "$out" --analysis-resolution 1000 \
        >/dev/null
    echo "Wrote $out (without background)"
done
