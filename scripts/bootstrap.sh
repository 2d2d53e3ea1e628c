#!/usr/bin/env bash
# Installs what is missing, builds, and then starts the game or runs every test.
#   scripts/bootstrap.sh run    build the game and its data (no tests) and start it
#   scripts/bootstrap.sh test   build and run every test headless, the Debian package's
#                               among them, then again built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer
#   scripts/bootstrap.sh build  build the game and its tests, without running them
#   scripts/bootstrap.sh windows  cross-build the Windows game and its packages in build-win64/
#   scripts/bootstrap.sh web    build the game for the browser: the site in build-web/site/
#   scripts/bootstrap.sh serve  build the site and serve it on 127.0.0.1 (port SDV_PORT, 8000)
# Each installs only the Debian packages it needs, and first says which and why;
# with --dry-run (before or after the command) it says so and stops there.
# The test command also cross-builds for Windows and runs those tests under Wine, and
# builds the browser build, whose tests run under Node and in headless browsers.
# SDV_JOBS sets how many jobs build at once (default: every core).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SDV_BUILD_DIR:-$here/build}"
sanitized="${SDV_SANITIZE_BUILD_DIR:-$here/build-asan}"
windows="${SDV_WINDOWS_BUILD_DIR:-$here/build-win64}"
web="${SDV_WEB_BUILD_DIR:-$here/build-web}"
jobs=${SDV_JOBS:-$(nproc 2>/dev/null || echo 2)}
export SDV_JOBS=$jobs

# The packages, in groups: each says why it is needed, and the modes below name the
# groups they install. A package needed by a new test goes into a group that only test
# names (or a new one), so that a player's run installs no more than playing needs.
group_names=()
declare -A group_why group_packages
group() {
    local name=$1 why=$2
    shift 2
    group_names+=("$name")
    group_why[$name]=$why
    group_packages[$name]="$*"
}
group make "to build: CMake and make" \
    cmake make
group game "to build the game: the compiler, Qt 6, SDL 2, xcb's headers, and libjpeg and libpng for the set maker" \
    g++ pkg-config qt6-base-dev qt6-base-dev-tools libxcb1-dev libsdl2-dev libjpeg62-turbo-dev libpng-dev
group play "to play: Qt's platform plugins and the fonts the windows are laid out for" \
    qt6-qpa-plugins fonts-liberation
group face "the classic face of the windows' text: Wine's MS Sans Serif (its fonts alone, not Wine)" \
    fonts-wine
group unit-tests "to build the tests: GoogleTest" \
    googletest libgtest-dev
group window-tests "to test the windows: an X server of their own, xdotool and xprop, the desktop entry's validators" \
    xvfb xdotool x11-utils desktop-file-utils appstream
group package "to build and check the Debian package, and install it with what it recommends" \
    dpkg-dev debhelper lintian build-essential qt6-image-formats-plugins
group windows "to cross-build for Windows: MinGW-w64, NSIS, Python for the packages' pictures" \
    g++-mingw-w64-x86-64 nsis python3
# Wine's display driver loads the X libraries, its image decoders libjpeg, libpng and
# libtiff at run time (the set maker's tests read JPEG, PNG and TIFF through them); the
# set maker's tests make a JPEG with restart markers with cjpeg.
group wine "to run the Windows tests under Wine, with the X libraries and image decoders it loads, and cjpeg for a test picture" \
    wine64 libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3 \
    libjpeg62-turbo libpng16-16 libtiff6 libjpeg-turbo-progs
group web "to build for the browser: Emscripten (with Node) and fontTools for the page's fonts" \
    emscripten python3-fonttools python3
group serve "to serve the site: Python's web server" \
    python3
# Chromium (through playwright-core), Firefox (through puppeteer-core over WebDriver BiDi)
# and WebKitGTK's MiniBrowser (through selenium-webdriver and WebKitWebDriver, under
# Xvfb), from npm; Debian's Node has no npm of its own, a Node that came with the machine may.
group web-tests "to test the browser build in Chromium, Firefox and WebKitGTK, with Node$(command -v npm >/dev/null 2>&1 || echo ' and npm')" \
    chromium firefox-esr webkit2gtk-driver nodejs $(command -v npm >/dev/null 2>&1 || echo npm)

declare -A mode_groups=(
    [run]="make game play face"
    [build]="make game play face unit-tests"
    [windows]="make windows face"
    [web]="make web face"
    [serve]="make web face serve"
    [test]="make game play face unit-tests window-tests package windows wine web web-tests"
)

# Says what the mode needs and why, and installs what is missing of it; with --dry-run
# it says that and stops.
install_for() {
    local mode=$1 name p
    local -a missing=() lines=() wanted
    for name in ${mode_groups[$mode]}; do
        read -r -a wanted <<<"${group_packages[$name]}"
        local absent=()
        for p in "${wanted[@]}"; do
            dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
            case " ${missing[*]} " in *" $p "*) continue ;; esac
            absent+=("$p")
            missing+=("$p")
        done
        if [ "$dry_run" = 1 ]; then
            lines+=("  ${wanted[*]}: ${group_why[$name]}")
        elif [ ${#absent[@]} -gt 0 ]; then
            lines+=("  ${absent[*]}: ${group_why[$name]}")
        fi
    done
    if [ "$dry_run" = 1 ]; then
        echo "scripts/bootstrap.sh $mode needs these Debian packages:"
        printf '%s\n' "${lines[@]}"
        echo "Missing, and installed by it: ${missing[*]:-none}"
        echo "(dry run: nothing installed, nothing built)"
        exit 0
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "scripts/bootstrap.sh $mode installs these missing Debian packages:"
    printf '%s\n' "${lines[@]}"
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
    ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300 "${@:2}"
}

# playwright-core, puppeteer-core and selenium-webdriver as the lock file pins them, without
# any browser or driver they could download: the tests drive Debian's chromium, firefox-esr
# and WebKitWebDriver, each given by its path.
install_web_test_tools() {
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$here/tests/web" --no-audit --no-fund --loglevel=error
}

# The core's and the file formats' tests compiled to WebAssembly, run under Node.
run_web_tests() {
    ctest --test-dir "$web" --output-on-failure -j "$jobs" --timeout 300
}

# Release, linked statically; the packages land in build-win64/packages/.
build_windows() {
    configure_and_build "$windows" --toolchain "$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release "$@"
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

dry_run=0 mode=
for arg in "$@"; do
    case $arg in
        --dry-run) dry_run=1 ;;
        *) [ -z "$mode" ] && [ -n "${mode_groups[$arg]+set}" ] && mode=$arg || mode=usage ;;
    esac
done
if [ -z "$mode" ] || [ "$mode" = usage ]; then
    echo "usage: $0 run|test|build|windows|web|serve [--dry-run]" >&2
    exit 2
fi
install_for "$mode"

case $mode in
    run)
        configure_and_build "$build" -DSDV_BUILD_TESTS=OFF
        cd "$build/game"
        exec ./sdvigayki
        ;;
    build)
        configure_and_build "$build" -DSDV_BUILD_TESTS=ON
        ;;
    windows)
        build_windows -DSDV_BUILD_TESTS=OFF
        echo "Windows packages: $windows/packages/"
        ;;
    web)
        build_web
        echo "The site: $web/site/"
        ;;
    serve)
        build_web
        port=${SDV_PORT:-8000}
        echo "Serving the game at http://127.0.0.1:$port/ (Ctrl+C stops)"
        cd "$web/site"
        exec python3 -m http.server "$port" --bind 127.0.0.1
        ;;
    test)
        # The site first: the browser tests in build/ play it. Its tree builds the core's
        # and the file formats' tests as well, for Node.
        build_web -DSDV_BUILD_TESTS=ON
        install_web_test_tools
        configure_and_build "$build" -DSDV_BUILD_TESTS=ON -DSDV_TEST_PACKAGE=ON -DSDV_WEB_BUILD_DIR="$web"
        # WebKitGTK's rows on their own, after the rest and four at a time: its WebDriver
        # has been seen to hang for good now and then, so a row that fails or hangs is run
        # up to four times more (ctest prints each try). A fault of the page fails them all.
        run_tests "$build" -E '^web\.webkit\.'
        run_tests "$build" -R '^web\.webkit\.' -j 4 --repeat until-pass:5
        run_web_tests
        # In a subshell: its settings (the soak's fewer games among them) end with it.
        (run_sanitized_tests)
        build_windows -DSDV_BUILD_TESTS=ON
        "$here/scripts/wine_tests.sh" "$windows" -j "$jobs" --timeout 300
        ;;
esac
