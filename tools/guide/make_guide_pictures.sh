#!/usr/bin/env bash
# Draws the user guide's pictures of the screens (resources/guide/*.png) from the application's
# own named states: run after a change of the screens shown, with the built program.
#   tools/guide/make_guide_pictures.sh build/src/app/nembrix-app
set -euo pipefail
app="${1:?usage: make_guide_pictures.sh PATH/TO/nembrix-app}"
guide="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/resources/guide"
# guide picture name, snapshot state
pictures=(
    "capture capture"
    "editor editor"
    "effects editor-effects"
    "gallery gallery"
)
for entry in "${pictures[@]}"; do
    read -r name state <<<"$entry"
    "$app" --snapshot "$state" "$guide/$name.png" >/dev/null
done
