#!/usr/bin/env bash
# All tests: the folders' layering, the suite as released (with the benchmarks and tools built),
# the Debian packages built in their own tree, checked by lintian, unpacked and run away from the
# checkout, the tests that exercise memory and threads under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets over their seed corpora.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages

echo "== Layers of src/ (no folder cycles, screens apart)"
python3 "$ROOT/scripts/check_layers.py" "$ROOT"

echo "== Release build and tests"
build_release
ctest --test-dir "$ROOT/build" -j "$JOBS" --output-on-failure

echo "== Debian packages, checked by lintian and with the checkout hidden"
bash "$ROOT/scripts/package.sh"

echo "== Sanitized build, the tests of memory and threads, and fuzz targets"
build_sanitized
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$ROOT/build-asan" -j "$JOBS" --output-on-failure
