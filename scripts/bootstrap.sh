#!/usr/bin/env bash
# Installs what is missing, builds, and then starts the game or runs every test.
#   scripts/bootstrap.sh run    build and start the game
#   scripts/bootstrap.sh test   build and run every test headless, the Debian package's
#                               among them, then again built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer
#   scripts/bootstrap.sh build  build only
#   scripts/bootstrap.sh windows  cross-build the Windows game and its packages in build-win64/
#   scripts/bootstrap.sh web    build the game for the browser: the site in build-web/site/
#   scripts/bootstrap.sh serve  build the site and serve it on 127.0.0.1 (port SDV_PORT, 8000)
# The test command also cross-builds for Windows and runs those tests under Wine, and
# builds the browser build, whose tests run under Node and in headless Chromium.
# SDV_JOBS sets how many jobs build at once (default: every core).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BUILD_DIR:-$here/build}"
sanitized="${SDV_SANITIZE_BUILD_DIR:-$here/build-asan}"
windows="${SDV_WINDOWS_BUILD_DIR:-$here/build-win64}"
web="${SDV_WEB_BUILD_DIR:-$here/build-web}"
jobs=${SDV_JOBS:-$(nproc 2>/dev/null || echo 2)}
export SDV_JOBS=$jobs

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libxcb1-dev
    libsdl2-dev
    # The set maker reads JPEG and PNG a few rows at a time through the libraries' own
    # interfaces.
    libjpeg62-turbo-dev libpng-dev
    googletest libgtest-dev
    fonts-liberation
    desktop-file-utils appstream
    xvfb xdotool x11-utils
    python3
    dpkg-dev debhelper lintian
    # The Windows build and its tests: Wine's loader and fonts, and the X libraries its
    # display driver loads.
    g++-mingw-w64-x86-64 nsis
    wine64 fonts-wine libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3
    # Wine's image decoders load these at run time: the set maker's tests read JPEG, PNG
    # and TIFF through them.
    libjpeg62-turbo libpng16-16 libtiff6
    # The browser build: the compiler, and the tools that make the page's fonts from fonts-wine;
    # its tests: Chromium (through playwright-core), Firefox (through puppeteer-core over
    # WebDriver BiDi) and WebKitGTK's MiniBrowser (through selenium-webdriver and
    # WebKitWebDriver, under Xvfb); Node and npm come with the machine.
    emscripten python3-fonttools chromium firefox-esr webkit2gtk-driver nodejs
)

install_missing() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local dir=$1; shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    elif [ $# -gt 0 ]; then
        cmake "$dir" "$@" >/dev/null
    fi
    cmake --build "$dir" -j "$jobs"
}

run_tests() {
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300
}

# playwright-core, puppeteer-core and selenium-webdriver as the lock file pins them, without
# any browser or driver they could download: the tests drive Debian's chromium, firefox-esr
# and WebKitWebDriver, each given by its path.
install_web_test_tools() {
    # A Node whose package lacks npm (Debian's own) gets Debian's npm beside it.
    command -v npm >/dev/null 2>&1 || install_missing npm
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$here/tests/web" --no-audit --no-fund --loglevel=error
}

# The core's and the file formats' tests compiled to WebAssembly, run under Node.
run_web_tests() {
    ctest --test-dir "$web" --output-on-failure -j "$jobs" --timeout 300
}

# Release, linked statically; the packages land in build-win64/packages/.
build_windows() {
    configure_and_build "$windows" --toolchain "$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
}

# Any report fails the run: UBSan stops at the first finding, ASan at its first error,
# and a leak fails the process at exit. Only leaks inside system libraries are suppressed.
# The leak check does not follow dynamic TLS: this GCC's sanitizer misreads glibc's record
# of the libraries loaded later (Qt's plugins, SDL's back ends) and its tracer then crashes
# at exit, for some orders of loading; what those libraries keep there is not ours.
run_sanitized_tests() {
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:print_stacktrace=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
    export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    # The soak is slower here and plays fewer games; leaks show in a short one as well.
    export SDV_SOAK_GAMES="${SDV_SOAK_GAMES:-100}"
    # -O1 -g1 builds a fifth faster than -O2 -g and still gives file and line in reports.
    configure_and_build "$sanitized" -DSDV_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
    run_tests "$sanitized"
}

# Emscripten's toolchain, for size; its optimiser finds Debian's node-acorn through NODE_PATH.
build_web() {
    export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
    configure_and_build "$web" --toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DSDV_BUILD_TESTS=OFF "$@"
}

case "${1:-}" in
    run)
        install_missing
        configure_and_build "$build"
        cd "$build/game"
        exec ./sdvigayki
        ;;
    build)
        install_missing
        configure_and_build "$build"
        ;;
    windows)
        install_missing
        build_windows
        echo "Windows packages: $windows/packages/"
        ;;
    web)
        install_missing
        build_web
        echo "The site: $web/site/"
        ;;
    serve)
        install_missing
        build_web
        port=${SDV_PORT:-8000}
        echo "Serving the game at http://127.0.0.1:$port/ (Ctrl+C stops)"
        cd "$web/site"
        exec python3 -m http.server "$port" --bind 127.0.0.1
        ;;
    test)
        install_missing
        # The site first: the browser tests in build/ play it. Its tree builds the core's
        # and the file formats' tests as well, for Node.
        build_web -DSDV_BUILD_TESTS=ON
        install_web_test_tools
        configure_and_build "$build" -DSDV_TEST_PACKAGE=ON -DSDV_WEB_BUILD_DIR="$web"
        run_tests "$build"
        run_web_tests
        # In a subshell: its settings (the soak's fewer games among them) end with it.
        (run_sanitized_tests)
        build_windows
        "$here/scripts/wine_tests.sh" "$windows" -j "$jobs" --timeout 300
        ;;
    *)
        echo "usage: $0 run|test|build|windows|web|serve" >&2
        exit 2
        ;;
esac
