#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) and checks it as a user would get it: its dependencies
# resolve, and the programs unpacked from it work with the checkout out of sight (a private mount
# namespace hides it when `unshare` may; the programs never learn its path either way).
#
#   bash scripts/package.sh          the package lands in build/, its checks print one line each
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build_log="$(mktemp)"
if ! build_release >"$build_log" 2>&1; then
    cat "$build_log" >&2
    echo "The build failed." >&2
    exit 1
fi
rm -f "$build_log"

cd "$ROOT/build"
rm -f nembrix_*.deb
cpack -G DEB >/dev/null
deb="$(ls "$ROOT"/build/nembrix_*.deb)"
echo "package: $deb"
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# The dependencies resolve from the system's archive (a simulated install changes nothing).
if apt-get install -s -qq "$deb" >/dev/null 2>&1; then
    echo "apt: the package installs with its dependencies"
else
    apt-get install -s "$deb" >&2 || true
    echo "apt: the package's dependencies do not resolve" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
prefix="$work/root/usr"
for file in share/applications/nembrix.desktop share/metainfo/org.nembrix.Nembrix.metainfo.xml \
    share/man/man1/nembrix.1.gz share/man/man1/nembrix-app.1.gz \
    share/bash-completion/completions/nembrix share/icons/hicolor/scalable/apps/nembrix.svg \
    share/icons/hicolor/48x48/apps/nembrix.png share/nembrix/squares.png \
    share/nembrix/samples/street/1.jpg lib/nembrix/libnembrix-webcam.so; do
    [[ -f "$prefix/$file" ]] || { echo "missing from the package: $file" >&2; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/nembrix.desktop"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --explain \
        "$prefix/share/metainfo/org.nembrix.Nembrix.metainfo.xml" >/dev/null ||
        { echo "the metainfo is not valid" >&2; exit 1; }
fi
# Only the webcam's module links OpenCV's video capture, and the package still depends on it.
if ldd "$prefix/bin/nembrix-app" | grep -q opencv_videoio; then
    echo "nembrix-app links OpenCV's video capture itself" >&2
    exit 1
fi
dpkg-deb -f "$deb" Depends | grep -q libopencv-videoio ||
    { echo "the package does not depend on OpenCV's video capture" >&2; exit 1; }
# No path of the checkout is compiled into the programs.
if grep -qF "$ROOT" "$prefix/bin/nembrix" "$prefix/bin/nembrix-app" \
    "$prefix/lib/nembrix/libnembrix-webcam.so"; then
    echo "a program names the checkout $ROOT" >&2
    exit 1
fi

# The checks themselves, run with the checkout hidden when a mount namespace can be had.
cat >"$work/check.sh" <<'CHECK'
set -euo pipefail
prefix="$1" out="$2" hide="$3"
if [[ -n "$hide" ]]; then
    mount -t tmpfs -o size=1m nembrix-hidden "$hide"
    [[ -z "$(ls -A "$hide")" ]] || { echo "the checkout is still visible" >&2; exit 1; }
    echo "checkout hidden: $hide is an empty folder for these checks"
fi
export PATH="$prefix/bin:$PATH" HOME="$out/home" XDG_STATE_HOME="$out/state"
unset NEMBRIX_RESOURCES NEMBRIX_HOME NEMBRIX_CONFIG_HOME XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
samples="$prefix/share/nembrix/samples/street"
nembrix --version
nembrix-app --version
# The webcam's module, found beside the program and loaded (no camera needed for that).
nembrix-app --check-camera | head -1
nembrix --quiet compose "$samples/1.jpg" "$samples/2.jpg" "$samples/back.jpg" -o "$out/photo.jpg"
nembrix-app --snapshot editor "$out/editor.png" >/dev/null
echo "snapshot: editor"
# Every effect, on the editor's picture (small, so this stays quick).
count=0
while IFS=$'\t' read -r _ code name _; do
    nembrix effect "$code" "$out/editor.png" "$out/effect.jpg" >/dev/null ||
        { echo "effect $code ($name) failed" >&2; exit 1; }
    count=$((count + 1))
done < <(nembrix effects)
echo "effects: all $count applied"
nembrix --quiet gallery add "$samples/1.jpg" "$samples/2.jpg" "$samples/back.jpg" --effect Teal \
    >/dev/null
grep -q ESLookTeal "$HOME"/.local/share/nembrix/*effectQueue.dat ||
    { echo "the stored set lost its effect" >&2; exit 1; }
echo "gallery: a set stored with the Teal look"
# The window for a few seconds on a virtual display: it must still be running when stopped, and
# say nothing about missing files.
if command -v xvfb-run >/dev/null; then
    set +e
    xvfb-run -a -s "-screen 0 800x1300x24" timeout -s INT 4 \
        nembrix-app --camera-dir "$samples" 2>"$out/window.err"
    code=$?
    set -e
    if [[ $code -ne 124 ]] || grep -q "missing" "$out/window.err"; then
        cat "$out/window.err" >&2
        echo "the window ended early (exit $code) or misses resources" >&2
        exit 1
    fi
    echo "window: ran 4 seconds"
fi
CHECK

mkdir -p "$work/out"
hide=""
if unshare --mount --propagation private true 2>/dev/null; then
    hide="$ROOT"
fi
if [[ -n "$hide" ]]; then
    unshare --mount --propagation private bash "$work/check.sh" "$prefix" "$work/out" "$hide"
else
    echo "no mount namespace: the checkout stays visible, but no program knows its path"
    bash "$work/check.sh" "$prefix" "$work/out" ""
fi
echo "package checked: $deb"
