# Shared by the set-up, run and test scripts: install what is missing, configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
# Compiler cache across trees and clones: paths below the checkout are hashed relative to it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR=1

# install_packages [programs]: the Debian packages of scripts/packages.txt that are missing; with
# `programs`, only those above its line "# Tests", which building and running the programs need.
install_packages() {
    local missing=()
    while read -r package; do
        [[ "${1:-}" == programs && "$package" == "# Tests"* ]] && break
        [[ -z "$package" || "$package" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done < "$ROOT/scripts/packages.txt"
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null
    fi
}

# build_tree DIR [cmake options...]: configure one tree with these options (a tree configured
# before keeps its objects; only what the options change is rebuilt) and build it.
build_tree() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$ROOT/$dir" -j "$JOBS"
}

# The programs alone, as run.sh needs them: no tests, benchmarks or tools, no GoogleTest. A tree
# that test.sh configured with its tests keeps them; only the programs' targets are built there.
build_programs() {
    if grep -q "^BUILD_TESTING:BOOL=ON" "$ROOT/build/CMakeCache.txt" 2>/dev/null; then
        cmake --build "$ROOT/build" -j "$JOBS" --target nembrix nembrix-app nembrix-webcam
    else
        build_tree build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    fi
}

# The release tree with everything: the programs, tests, benchmarks and tools.
build_release() {
    build_tree build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
}

# The Debian packages' own tree (so `cpack` never writes the release tree's install manifest):
# the programs alone, compiled as in the release tree, so the compiler cache serves its objects.
build_package() {
    build_tree build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr
}

# The tests that exercise memory and threads (the library's codecs, engine, store, effects and
# work queue, the run loop and the devices' threads, the webcam's grabbing thread, the command
# line run as a program) and the fuzz targets, under AddressSanitizer and
# UndefinedBehaviorSanitizer. The screens' tests script views on the run loop's one thread over
# that same code; the release tree runs them.
NEMBRIX_SANITIZED_TESTS="common;imageio;ImageProcessing;imagesets;effects;platform;devices;webcam;cli"
build_sanitized() {
    build_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DNEMBRIX_SANITIZE=ON -DNEMBRIX_FUZZ=ON -DNEMBRIX_BENCH=OFF \
        "-DNEMBRIX_TEST_DIRS=$NEMBRIX_SANITIZED_TESTS"
}
