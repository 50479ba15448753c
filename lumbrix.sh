#!/usr/bin/env bash
# Sets up a Debian 12 machine for Lumbrix, builds it and starts it on the bundled samples.
#   ./lumbrix.sh        install what is missing, build, start Lumbrix in samples/
#   ./lumbrix.sh test   install what is missing, build, run the whole test suite headless
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)

# Build tools, Qt 6 Widgets and Qt Test, the JPEG library and its tools (scaled decoding,
# benchmark reference), Liberation fonts (the interface font), Xvfb for screenshots.
PACKAGES=(cmake g++ make pkg-config qt6-base-dev libqt6svg6 libjpeg62-turbo-dev libjpeg-turbo-progs
          fonts-liberation fonts-dejavu-core fonts-urw-base35 xvfb xauth)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing packages: ${missing[*]} (run as root or install sudo)" >&2; exit 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build build --parallel "$(nproc)"
}

install_missing
case "${1:-run}" in
    test)
        build
        QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure
        ;;
    run)
        build
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "Built, but there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set): run it from a desktop session, or as 'xvfb-run ./lumbrix.sh'." >&2
            exit 1
        fi
        cd "$here/samples" && exec "$here/build/lumbrix"
        ;;
    *)
        echo "usage: $0 [test]" >&2
        exit 2
        ;;
esac
