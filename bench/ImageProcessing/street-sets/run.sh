#!/usr/bin/env bash
# Whole-photo check on real footage the engine has never seen: ten three-picture sets made from
# the walkway video of Debian's opencv-doc package (two frames 45 apart, the temporal median as the
# background; picture 2 and the background get a random hand-held shake of up to 2.5 % and 1
# degree, an exposure change of up to 10 % and sensor noise). Each set is composed and every walker
# of both frames that does not overlap a walker of the other frame must appear whole (at least 80 %
# of its distinct pixels closer to the truth than to the empty scene).
# Needs: opencv-doc (apt-get install opencv-doc) and the release build. Not part of the tests.
# Usage: bench/ImageProcessing/street-sets/run.sh [WORKDIR] [extra compose options...]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
WORK="${1:-/tmp/nembrix-street-sets}"
shift || true
VIDEO=/usr/share/doc/opencv-doc/examples/data/vtest.avi
mkdir -p "$WORK"
for tool in make_sets check_walkers; do
    g++ -O2 -std=c++17 "$HERE/$tool.cpp" -o "$WORK/$tool" $(pkg-config --cflags --libs opencv4)
done
"$WORK/make_sets" "$VIDEO" "$WORK" >/dev/null
passed=0
for set in 0 1 2 3 4 5 6 7 8 9; do
    dir="$WORK/$set"
    "$ROOT/build/src/cli/nembrix" --quiet compose "$dir/1.jpg" "$dir/2.jpg" "$dir/back.jpg" \
        -o "$dir/out.jpg" "$@" >/dev/null
    if "$WORK/check_walkers" "$dir" "$dir/out.jpg"; then
        passed=$((passed + 1))
    fi
done
echo "$passed of 10 sets show every walker whole"
