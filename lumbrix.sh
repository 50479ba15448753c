#!/usr/bin/env bash
# Sets up a Debian 12 machine for Lumbrix, builds it and starts it on the bundled samples.
#   ./lumbrix.sh        install what is missing, build, start Lumbrix in samples/
#   ./lumbrix.sh test   install what is missing; build with warnings as errors and run the whole
#                       test suite headless; build the .deb from that build, install it (for real
#                       when root, else into a scratch root), check it and smoke-test the installed
#                       program (packaging/check_package.sh); build and run the suite again under
#                       AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/); build and run
#                       the tests that use the picture workers under ThreadSanitizer (build-tsan/);
#                       check the formatting
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)

# Build tools, Qt 6 Widgets and Qt Test, the JPEG library and its tools (scaled decoding,
# benchmark reference), giflib (GIFs a line at a time), LittleCMS (embedded colour profiles) and the ICC profiles the tests
# build their pictures from, Liberation fonts (the interface font), Xvfb for screenshots,
# clang-format 14 for the format check; for the package checks: dpkg-dev and file (cpack's
# dpkg-shlibdeps), desktop-file-utils and appstream (the validators), strace and xdotool (the
# smoke test).
PACKAGES=(cmake g++ make pkg-config qt6-base-dev libqt6svg6 libjpeg62-turbo-dev libjpeg-turbo-progs
          libgif-dev liblcms2-dev colord-data icc-profiles-free libgs-common
          fonts-liberation fonts-dejavu-core fonts-urw-base35 xvfb xauth clang-format git
          dpkg-dev file desktop-file-utils appstream strace xdotool)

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

# build DIR [CMAKE-OPTION...]: configure and build with warnings as errors.
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRIX_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

run_tests() {
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)"
}

# Every C++ file of the repository against .clang-format (clang-format 14, as Debian 12 has it).
check_format() {
    local files
    files=$(git ls-files '*.h' '*.cpp' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
    echo "Checking the formatting of $(echo "$files" | wc -l) files with $(clang-format --version)"
    echo "$files" | xargs clang-format --dry-run --Werror
}

install_missing
case "${1:-run}" in
    test)
        start=$SECONDS
        echo "== Build (warnings are errors) and tests"
        build build
        run_tests build
        echo "== The .deb: built, installed, checked, started and removed"
        packaging/check_package.sh build
        echo "== The same under AddressSanitizer and UndefinedBehaviorSanitizer"
        # Light optimisation and line tables only: half the compile time of -O2 -g, and the
        # reports still name file and line.
        build build-asan -DLUMBRIX_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests build-asan
        echo "== The tests that use the picture workers, under ThreadSanitizer"
        # Only those tests are built; the suppressions for Qt's own hand-overs come with them.
        build build-tsan -DLUMBRIX_TSAN=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
        run_tests build-tsan
        echo "== Formatting"
        check_format
        echo "All checks passed in $((SECONDS - start)) s."
        ;;
    run)
        build build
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
