#!/usr/bin/env bash
# Usage: install_then_uninstall.sh CMAKE BUILD_TREE
set -euo pipefail
cmake="$1" build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Files of others in folders the install also writes to.
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/icons/hicolor/64x64/apps"
echo other >"$prefix/bin/other"
echo other >"$prefix/share/applications/other.desktop"
echo other >"$prefix/share/icons/hicolor/64x64/apps/other.png"
before="$(cd "$prefix" && find . | sort)"

# Each component writes a manifest of its own, so the tree's install_manifest.txt (what a user
# installed from it) is left alone.
manifests=""
for component in programs data; do
    "$cmake" --install "$build" --prefix "$prefix" --component "$component" >/dev/null
    manifests+="$build/install_manifest_$component.txt;"
done
installed=$(($(grep -c . "$build/install_manifest_programs.txt") +
    $(grep -c . "$build/install_manifest_data.txt")))
((installed > 100)) || fail "only $installed files installed"
"$prefix/bin/nembrix" --version >/dev/null || fail "the installed nembrix does not run"
grep -q "file://$prefix/share/doc/nembrix/guide/index.html" \
    "$prefix/share/metainfo/org.nembrix.Nembrix.metainfo.xml" ||
    fail "the metainfo does not name the guide under this prefix"

"$cmake" "-DNEMBRIX_MANIFESTS=${manifests%;}" -P "$build/nembrix-uninstall.cmake" ||
    fail "the uninstall failed"
after="$(cd "$prefix" && find . | sort)"
if [[ "$after" != "$before" ]]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    fail "the prefix differs from before the install"
fi
# A second uninstall has nothing to remove and says so.
if out="$("$cmake" "-DNEMBRIX_MANIFESTS=${manifests%;}" -P "$build/nembrix-uninstall.cmake" 2>&1)"; then
    fail "a second uninstall succeeded"
fi
grep -q "Nothing to uninstall" <<<"$out" || fail "a second uninstall said: $out"
echo "installed $installed files and removed them all; the other files remain"
