#!/usr/bin/env bash
# Installs what is missing, builds, and then runs the player or every test.
#   ./build.sh run [MEDIA_FILE]   build and start the player
#   ./build.sh test               build and run every test (also under ASan/UBSan)
#   ./build.sh test --skip-sanitizers   the same without the ASan/UBSan and fuzz runs
#   ./build.sh package            build the Debian package and check it with lintian
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(cmake ninja-build g++ pkg-config libssl-dev
    qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-translations-l10n qtkeychain-qt6-dev libzxcvbn-dev libgstreamer1.0-dev
    libqt6svg6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
    qt6-qpa-plugins libswscale-dev libavformat-dev libavcodec-dev libavfilter-dev libuchardet-dev libass-dev gzip)
test_packages=(ffmpeg openssl python3-cryptography-vectors dbus gnome-keyring nginx-light
    libnginx-mod-http-dav-ext
    desktop-file-utils appstream shared-mime-info libglib2.0-bin)
package_packages=(dpkg-dev file lintian)
fuzz_packages=(clang libclang-rt-dev)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

configure_and_build() { # build-dir target [cmake options...]
    local dir=$1 target=$2; shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" --target "$target"
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    configure_and_build build all
    shift
    exec ./build/app/cinevault "$@"
    ;;
test)
    sanitizers=yes
    [ "${2:-}" = --skip-sanitizers ] && sanitizers=no
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    [ $sanitizers = no ] || install_missing "${fuzz_packages[@]}"
    configure_and_build build all
    # The tests get a credential store of their own, never the user's: a
    # private session bus with a keyring daemon unlocked for this run, whose
    # files live in a temporary folder.
    keyring_dir=$(mktemp -d)
    trap 'rm -rf "$keyring_dir"' EXIT
    dbus-run-session -- bash -c '
        set -e
        echo -n cinevault-tests | XDG_DATA_HOME="$1" XDG_RUNTIME_DIR="$1" \
            gnome-keyring-daemon --unlock --components=secrets >/dev/null
        # Without the store the credential tests would only skip: wait for the
        # daemon to take its bus name, and stop here if it never does.
        for try in $(seq 50); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true" \
                && break
            [ "$try" -lt 50 ] || { echo "no credential store for the tests" >&2; exit 1; }
            sleep 0.2
        done
        cd build && ctest --output-on-failure --timeout 600' keyring "$keyring_dir" </dev/null
    [ $sanitizers = yes ] || exit 0
    # The container code once more under AddressSanitizer and UBSan.
    configure_and_build build-sanitize crypto_tests -DCINEVAULT_SANITIZE=ON -DCINEVAULT_CONTAINER_ONLY=ON
    (cd build-sanitize && ctest --output-on-failure --timeout 1200 -L crypto)
    # Each container fuzz target once over its seed corpus: a regression check
    # of seconds (a fuzzing run is: build-fuzz/fuzz/fuzz_header CORPUS_COPY).
    configure_and_build build-fuzz all -DCMAKE_CXX_COMPILER=clang++ -DCINEVAULT_FUZZ=ON
    for target in header chunks output_name; do
        ./build-fuzz/fuzz/fuzz_$target fuzz/corpus/$target/*
    done
    ;;
package)
    install_missing "${build_packages[@]}" "${package_packages[@]}"
    configure_and_build build all
    (cd build && cpack -G DEB)
    deb=$(ls build/cinevault_*_*.deb)
    # Errors fail the command; warnings are listed for the reader.
    lintian --fail-on error --info "$deb"
    echo "$deb"
    ;;
*)
    echo "usage: $0 run [MEDIA_FILE] | test | package" >&2
    exit 2
    ;;
esac
