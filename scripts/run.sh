#!/usr/bin/env bash
# The main job: builds what is needed and makes the demo photo from the bundled sample set.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build_release >/dev/null
mkdir -p "$ROOT/out"
OUT="$ROOT/out/plant-aloe.jpg"
"$ROOT/build/src/cli/nembrix" reencode "$ROOT/samples/plant-aloe/1.jpg" "$OUT"
echo "Wrote $OUT"
