# shellcheck shell=bash
# What the commands that build have in common. Sourcing it sets $project to the root of the source tree.

project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/packages.sh
source "$project/scripts/packages.sh"

# configure <folder> [<cmake option>...]
configure() {
    cmake -S "$project" -B "$project/$1" -G Ninja --log-level=WARNING "${@:2}" >/dev/null
}

# build_in <folder> <target> [<cmake option>...]
build_in() {
    configure "$1" "${@:3}"
    cmake --build "$project/$1" --target "$2"
}

# run_tests_in <folder> [<ctest option>...]
run_tests_in() {
    ctest --test-dir "$project/$1" --parallel "$(nproc)" --output-on-failure --no-tests=error "${@:2}"
}
