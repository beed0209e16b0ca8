#!/usr/bin/env bash
# Builds the Debian packages (cpack: nembrix and nembrix-data) in a tree of their own, so the
# release tree's install manifest only ever lists what `cmake --install build` put down. Then
# checks them as a distribution and a user would get them: lintian finds no error or warning,
# their dependencies resolve, and the programs unpacked from them work with the checkout out of
# sight (a private mount namespace hides it when `unshare` may; the programs never learn its path
# either way).
#
#   bash scripts/package.sh          the packages land in build-package/, each check prints a line
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build_log="$(mktemp)"
if ! build_package >"$build_log" 2>&1; then
    cat "$build_log" >&2
    echo "The build failed." >&2
    exit 1
fi
rm -f "$build_log"

cd "$ROOT/build-package"
# The programs alone build without the test frameworks.
if grep -qE "^(GTest|benchmark)_DIR:PATH=/" CMakeCache.txt; then
    echo "the programs' tree looked for GoogleTest or Google Benchmark" >&2
    exit 1
fi
rm -f nembrix_*.deb nembrix-data_*.deb
manifest_before="$(cat "$ROOT/build/install_manifest.txt" 2>/dev/null || true)"
cpack -G DEB >/dev/null
# What a user installed from the release tree stays what its uninstall removes.
[[ "$(cat "$ROOT/build/install_manifest.txt" 2>/dev/null || true)" == "$manifest_before" ]] ||
    { echo "packaging changed build/install_manifest.txt" >&2; exit 1; }
deb="$(ls "$ROOT"/build-package/nembrix_*.deb)"
data_deb="$(ls "$ROOT"/build-package/nembrix-data_*_all.deb)"
echo "packages: $deb $data_deb"
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# Lintian at error and warning level (its informational notes are not shown).
if command -v lintian >/dev/null; then
    if ! lintian --fail-on error,warning "$deb" "$data_deb" >"$ROOT/build-package/lintian.txt" 2>&1; then
        cat "$ROOT/build-package/lintian.txt" >&2
        echo "lintian: the packages have errors or warnings" >&2
        exit 1
    fi
    echo "lintian: no error or warning"
fi
# A private module needs no run of ldconfig, so the package has no maintainer scripts.
if grep -qE "postinst|postrm|triggers" <<<"$(dpkg-deb -I "$deb")"; then
    echo "the package runs maintainer scripts or triggers:" >&2
    dpkg-deb -I "$deb" >&2
    exit 1
fi
# Hardened as Debian builds: full RELRO bound at start, position-independent, fortified calls.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$data_deb" "$work/root"
prefix="$work/root/usr"
for program in "$prefix/bin/nembrix" "$prefix/bin/nembrix-app"; do
    # Read whole before matching: `grep -q` would end a pipe early, failing it under pipefail.
    dynamic="$(readelf -d "$program")" header="$(readelf -h "$program")"
    segments="$(readelf -lW "$program")" symbols="$(nm -D "$program")"
    grep -q "BIND_NOW\|FLAGS.*NOW" <<<"$dynamic" ||
        { echo "$program is not linked with -z now" >&2; exit 1; }
    grep -q "DYN (" <<<"$header" || { echo "$program is not position-independent" >&2; exit 1; }
    grep -q GNU_RELRO <<<"$segments" || { echo "$program has no RELRO" >&2; exit 1; }
    grep -q "__.*_chk@" <<<"$symbols" ||
        { echo "$program calls no fortified function" >&2; exit 1; }
done
echo "hardening: both programs bound now, position-independent, RELRO, fortified"
# The dependencies resolve from the system's archive (a simulated install changes nothing).
if apt-get install -s -qq "$deb" "$data_deb" >/dev/null 2>&1; then
    echo "apt: the package installs with its dependencies"
else
    apt-get install -s "$deb" "$data_deb" >&2 || true
    echo "apt: the package's dependencies do not resolve" >&2
    exit 1
fi

multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for file in share/applications/nembrix.desktop share/metainfo/org.nembrix.Nembrix.metainfo.xml \
    share/man/man1/nembrix.1.gz share/man/man1/nembrix-app.1.gz \
    share/bash-completion/completions/nembrix share/icons/hicolor/scalable/apps/nembrix.svg \
    share/icons/hicolor/48x48/apps/nembrix.png share/nembrix/squares.png \
    share/nembrix/samples/street/1.jpg "lib/$multiarch/nembrix/libnembrix-webcam.so" \
    share/doc/nembrix/copyright share/doc/nembrix/changelog.gz \
    share/doc/nembrix-data/copyright share/doc/nembrix-data/changelog.gz; do
    [[ -f "$prefix/$file" ]] || { echo "missing from the package: $file" >&2; exit 1; }
done
grep -q "file:///usr/share/doc/nembrix/guide/index.html" \
    "$prefix/share/metainfo/org.nembrix.Nembrix.metainfo.xml" ||
    { echo "the metainfo does not name the installed guide" >&2; exit 1; }
if find "$work/root" -type f -exec file {} + | grep -E "^$work/root/usr/share/.*ELF"; then
    echo "architecture-dependent files under share/" >&2
    exit 1
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/nembrix.desktop"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --explain \
        "$prefix/share/metainfo/org.nembrix.Nembrix.metainfo.xml" >/dev/null ||
        { echo "the metainfo is not valid" >&2; exit 1; }
fi
# Only the webcam's module links OpenCV's video capture, and the package still depends on it.
if grep -q opencv_videoio <<<"$(ldd "$prefix/bin/nembrix-app")"; then
    echo "nembrix-app links OpenCV's video capture itself" >&2
    exit 1
fi
grep -q libopencv-videoio <<<"$(dpkg-deb -f "$deb" Depends)" ||
    { echo "the package does not depend on OpenCV's video capture" >&2; exit 1; }
# No path of the checkout is compiled into the programs.
if grep -qF "$ROOT" "$prefix/bin/nembrix" "$prefix/bin/nembrix-app" \
    "$prefix/lib/$multiarch/nembrix/libnembrix-webcam.so"; then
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
nembrix-app --check-camera | sed -n 1p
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
