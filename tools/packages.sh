# The Debian packages Tinkerloom needs, and a function that installs those that are missing.
# Sourced by tools/run.sh and tools/test.sh.

tinkerloom_build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins libqt6svg6 libgl-dev libepoxy-dev libx11-dev
    libxcb1-dev
    libgl1-mesa-dri
    glslang-dev libspirv-cross-c-shared-dev libpng-dev librsvg2-bin python3 lowdown
    libcli11-dev nlohmann-json3-dev libssl-dev
)

# The Windows build and its tests under Wine (tools/test.sh's Wine stage). zlib comes for
# MinGW-w64 from Debian, libpng from its source package (dpkg-dev unpacks it), compiled by
# tools/windows_libpng.sh.
tinkerloom_windows_packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest libz-mingw-w64-dev dpkg-dev
    wine64 wine fonts-wine nsis icoutils imagemagick librsvg2-bin zip unzip
)

tinkerloom_test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils x11-apps imagemagick openbox
    desktop-file-utils appstream shared-mime-info dpkg-dev fakeroot file lintian man-db
    clang clang-format libclang-rt-14-dev valgrind ccache
)

# install_missing_packages NAME...: installs, through apt-get, every listed package that
# dpkg does not report as installed; as root directly, otherwise through sudo.
install_missing_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing Debian packages: ${missing[*]}"
    local apt=(apt-get)
    if [ "$(id -u)" -ne 0 ]; then
        apt=(sudo apt-get)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${apt[@]}" update -q
    "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
}
