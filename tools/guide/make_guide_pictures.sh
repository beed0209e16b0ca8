#!/usr/bin/env bash
# Draws the user guide's pictures of the screens (resources/guide/*.png) from the application's
# own named states: run after a change of the screens shown, with the built program (needs
# ImageMagick's convert).
#   tools/guide/make_guide_pictures.sh build/src/app/nembrix-app
set -euo pipefail
app="${1:?usage: make_guide_pictures.sh PATH/TO/nembrix-app}"
guide="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/resources/guide"
# guide picture name, snapshot state
pictures=(
    "capture capture-step1"
    "editor editor"
    "effects editor-effects"
    "gallery gallery-grid"
)
for entry in "${pictures[@]}"; do
    read -r name state <<<"$entry"
    "$app" --snapshot "$state" "$guide/$name.png" >/dev/null
    # Half size, 64 colours: a guide's picture, not the screen's pixels.
    /usr/bin/convert "$guide/$name.png" -resize 50% -colors 64 "$guide/$name.png"
done
