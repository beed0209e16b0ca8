#!/usr/bin/env bash
# ThreadSanitizer run of the threaded parts, on demand (not part of scripts/test.sh): the work
# queue, the image set, the editor and the engine tests, built with clang in build-tsan.
#
#   scripts/tsan.sh [GTEST_FILTER]
#
# The image, text and database libraries are not instrumented: their worker threads synchronise
# in ways the sanitizer cannot see, so scripts/tsan.supp suppresses reports whose stacks pass
# through them, and what remains is ours. Prints each binary's report count; exits 1 when any
# report remains.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages

FILTER="${1:-*}"
TARGETS=(test_common test_imageset test_editor test_ImageProcessing)
# The queue's own tests in test_common; the other binaries whole.
declare -A FILTERS=([test_common]="WorkQueue*")

if [[ ! -f "$ROOT/build-tsan/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$ROOT/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
        -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" \
        -DNEMBRIX_BENCH=OFF >/dev/null
fi
cmake --build "$ROOT/build-tsan" -j "$JOBS" --target "${TARGETS[@]}"

LOGS="$ROOT/build-tsan/tsan-logs"
rm -rf "$LOGS"
mkdir -p "$LOGS"
export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp second_deadlock_stack=1 \
history_size=4 log_path=$LOGS/report"
total=0
for target in "${TARGETS[@]}"; do
    filter="${FILTERS[$target]:-*}"
    [[ "$FILTER" != "*" ]] && filter="$FILTER"
    # Headless, and isolated from the user's own files, as the test suite runs.
    binary="$(find "$ROOT/build-tsan/tests" -type f -name "$target" -perm -u+x | head -n 1)"
    scratch="$(mktemp -d)"
    (cd "$scratch" && NEMBRIX_SCREEN=headless NEMBRIX_HOME="$scratch/home" \
        NEMBRIX_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" \
        "$binary" --gtest_filter="$filter" --gtest_brief=1) \
        >"$LOGS/$target.out" 2>&1 || echo "$target: tests failed (see $LOGS/$target.out)"
    rm -rf "$scratch"
    count=$(cat "$LOGS"/report.* 2>/dev/null | grep -c "WARNING: ThreadSanitizer" || true)
    echo "$target: $count report(s)"
    total=$((total + count))
    for report in "$LOGS"/report.*; do
        [[ -f "$report" ]] && mv "$report" "$LOGS/$target.$(basename "$report")"
    done
done
echo "ThreadSanitizer reports in our code: $total (logs in $LOGS)"
((total == 0))
