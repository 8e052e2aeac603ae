# Shared by scripts/run and scripts/test: the packages Zettlix needs on Debian 12 and
# how to get the missing ones.

ZETTLIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

ZETTLIX_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
    libxkbcommon-dev libxcb1-dev qt6-l10n-tools qt6-translations-l10n pkg-config pxlib-dev libpq-dev
    libdtl-dev)
ZETTLIX_TEST_PACKAGES=("${ZETTLIX_BUILD_PACKAGES[@]}" xvfb xauth xdotool trayer x11-utils
    x11-xserver-utils imagemagick postgresql sqlite3 dpkg-dev lintian desktop-file-utils appstream
    librsvg2-bin man-db dbus xfce4-panel xfconf openssl openbox at-spi2-core python3-pyatspi
    gir1.2-atspi-2.0 libxcb-xtest0-dev weston qt6-wayland clang libclang-rt-dev llvm)

# Installs whatever of the given packages is missing: as root directly, otherwise
# through sudo; where neither works, prints the exact command and stops.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
            missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0

    local install=(apt-get install -y --no-install-recommends "${missing[@]}")
    echo "zettlix: installing ${missing[*]}" >&2
    if [[ $(id -u) == 0 ]]; then
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${install[@]}" >&2
    elif command -v sudo >/dev/null && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
        sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive "${install[@]}" >&2
    else
        echo "zettlix: these Debian packages are missing; install them as root with:" >&2
        echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
}

# Configures and builds one build tree: build_tree <name> <cmake options...>
build_tree() {
    local dir="$ZETTLIX_ROOT/build/$1"
    shift
    cmake -S "$ZETTLIX_ROOT" -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
