# shellcheck shell=bash
# What the commands that build have in common. Sourcing it sets $project to the root of the source tree.

project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/packages.sh
source "$project/scripts/packages.sh"

# build_in <folder> <target> [<cmake option>...]: configures a build folder and builds one target in it.
build_in() {
    local folder=$project/$1 target=$2
    shift 2
    cmake -S "$project" -B "$folder" -G Ninja --log-level=WARNING "$@" >/dev/null
    cmake --build "$folder" --target "$target"
}

# run_tests_in <folder> [<ctest option>...]
run_tests_in() {
    ctest --test-dir "$project/$1" --parallel "$(nproc)" --output-on-failure --no-tests=error "${@:2}"
}
