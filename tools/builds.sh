# The build trees the test command makes, in one place, so that tools/test.sh and
# tools/busy-test.sh configure them alike. Sourced; `root` names the source tree.
#
# The compiler cache is used when it is installed: a second run, or CI after a session on the
# same machine, compiles only what changed. CCACHE_BASEDIR makes its keys relative to the
# source tree, so that another clone of it hits the same entries.

tinkerloom_cmake_launchers=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
    tinkerloom_cmake_launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# configure_build KIND: configures build/ (release), build-asan/ (AddressSanitizer and
# UndefinedBehaviorSanitizer) or build-tsan/ (ThreadSanitizer). The sanitizer builds keep line
# tables only (-g1): their reports name file and line, and the compile skips the rest of the
# debug information, which costs more than the code.
#
# build-asan/ is compiled by clang with libFuzzer's coverage in every library, so that the
# fuzzers (tools/fuzz.sh) are built in it too, beside every test, instead of in a tree of
# their own that would compile the same libraries again.
#
# The release and AddressSanitizer trees are unity builds: each target's sources are compiled
# in batches of eight, which parses the standard library, GoogleTest and Qt once per batch
# instead of once per file and takes about a third less processor time. build-tsan/ compiles
# file by file, as a developer's build does, so that a source that compiles only beside another
# that includes what it forgot still fails here (for the libraries below the run loop).
configure_build() {
    local common=(-G Ninja -DTINKERLOOM_WERROR=ON "${tinkerloom_cmake_launchers[@]}")
    local unity=(-DCMAKE_UNITY_BUILD=ON)
    local sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINKERLOOM_BUILD_BENCHMARKS=OFF
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
    case "$1" in
    release) cmake -S "$root" -B "$root/build" "${common[@]}" "${unity[@]}" -DCMAKE_BUILD_TYPE=Release ;;
    asan)
        forget_other_compiler "$root/build-asan" clang++
        CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" "${common[@]}" "${unity[@]}" \
            "${sanitized[@]}" -DTINKERLOOM_SANITIZE=address -DTINKERLOOM_BUILD_FUZZERS=ON \
            -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
        ;;
    tsan) cmake -S "$root" -B "$root/build-tsan" "${common[@]}" -DCMAKE_UNITY_BUILD=OFF \
        "${sanitized[@]}" -DTINKERLOOM_SANITIZE=thread ;;
    *) echo "configure_build: unknown build $1" >&2; return 2 ;;
    esac
}

# forget_other_compiler BUILD_DIR COMPILER: a tree configured before with another C++
# compiler (build-asan/ was once compiled by g++) starts over, since cmake keeps the compiler
# it first found.
forget_other_compiler() {
    local cache="$1/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$2\$" "$cache"; then
        echo "$1 was configured with another compiler: configuring it anew"
        rm -rf "$cache" "$1/CMakeFiles"
    fi
}

# The environment the tests run in: the X platform of Qt, and the sanitizers' settings.
export QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
