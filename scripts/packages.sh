# shellcheck shell=bash
# The Debian packages behind each command, and the means to install those that are missing.
# shellcheck disable=SC2034

build_packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libexpat1-dev liblua5.3-dev libcurl4-openssl-dev libssl-dev libstb-dev libsimdjson-dev
    qt6-translations-l10n p7zip-full xdg-utils ca-certificates fonts-dejavu-core
)
sample_packages=(libcpp-httplib-dev)
test_packages=(
    "${sample_packages[@]}" libgtest-dev libgmock-dev openssl tinyproxy-bin
    xvfb xauth xdotool x11-utils openbox desktop-file-utils
)
bench_packages=(libbenchmark-dev curl)
lint_packages=(clang-format clang-tidy)
fuzz_packages=(clang-14 libfuzzer-14-dev)
packaging_packages=(dpkg-dev file)
image_packages=(librsvg2-bin imagemagick)
windows_packages=(g++-mingw-w64-x86-64-posix googletest wine wine64)
# Besides the Linux build's, for the libraries that scripts/build-windows builds from Debian's sources.
windows_build_packages=(dpkg-dev patch xz-utils make perl qt6-base-dev-tools)

# install_missing <package>...
install_missing() {
    if ! command -v dpkg-query >/dev/null; then
        echo "Not a Debian system; assuming the equivalents of: $*" >&2
        return
    fi

    local package missing=()
    for package; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=300)
    ((EUID == 0)) || apt=(sudo "${apt[@]}")
    echo "Installing ${missing[*]}" >&2
    "${apt[@]}" update
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
}
