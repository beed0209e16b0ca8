# Shared by the set-up, run and test scripts: install what is missing, configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
# Compiler cache across trees and clones: paths below the checkout are hashed relative to it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR=1

install_packages() {
    local missing=()
    while read -r package; do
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

# build_tree DIR [cmake options...]: configure (once) and build one tree.
build_tree() {
    local dir="$1"
    shift
    if [[ ! -f "$ROOT/$dir/build.ninja" ]]; then
        cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
    fi
    cmake --build "$ROOT/$dir" -j "$JOBS"
}

build_release() {
    build_tree build -DCMAKE_BUILD_TYPE=Release
}

build_sanitized() {
    build_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DNEMBRIX_SANITIZE=ON -DNEMBRIX_FUZZ=ON -DNEMBRIX_BENCH=OFF
}
