#!/usr/bin/env bash
# Runs every test of a build made by scripts/build.sh: the saved-state fuzzer for a bounded time
# (AddressSanitizer, clang's libFuzzer), the concurrency tests under ThreadSanitizer, the thread
# checks' test in a Debug build, the whole test suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, then the whole test suite of the build itself (windowed tests under
# Xvfb). Each sanitizer and the Debug build have a build folder of their own.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VANTREL_BUILD_DIR:-"$root/build"}
fuzz_dir=${VANTREL_FUZZ_BUILD_DIR:-"$root/build-fuzz"}
tsan_dir=${VANTREL_TSAN_BUILD_DIR:-"$root/build-tsan"}
asan_dir=${VANTREL_ASAN_BUILD_DIR:-"$root/build-asan"}
debug_dir=${VANTREL_DEBUG_BUILD_DIR:-"$root/build-debug"}
fuzz_seconds=${VANTREL_FUZZ_SECONDS:-60}
fuzz_seed=${VANTREL_FUZZ_SEED:-1}   # a fixed seed makes the bounded run repeatable
jobs=$(nproc)

export CCACHE_SLOPPINESS=time_macros

echo "== Saved-state fuzzer (AddressSanitizer, ${fuzz_seconds} s)"
cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DVANTREL_SANITIZER=address -DVANTREL_BUILD_FUZZER=ON -DVANTREL_BUILD_TESTS=OFF
cmake --build "$fuzz_dir" -j "$jobs" --target vantrel_state_fuzzer
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/fuzz/corpus/* "$corpus"/
# On a 256 KiB stack, as small as host threads come, so that input the parser would recurse too
# deeply on shows as a crash; long enough inputs for such nesting.
(ulimit -s 256 && cd "$fuzz_dir" && ./tests/fuzz/vantrel_state_fuzzer -seed="$fuzz_seed" -max_total_time="$fuzz_seconds" \
    -timeout=10 -max_len=65536 -dict="$root/tests/fuzz/state.dict" -print_final_stats=1 "$corpus")

echo "== Concurrency tests (ThreadSanitizer)"
cmake -S "$root" -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DVANTREL_SANITIZER=thread
cmake --build "$tsan_dir" -j "$jobs" --target vantrel_concurrency_tests
(cd "$tsan_dir" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -L concurrency)

echo "== Thread checks (Debug build of their test program)"
cmake -S "$root" -B "$debug_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
cmake --build "$debug_dir" -j "$jobs" --target thread_rule_tests
(cd "$debug_dir" && ctest --output-on-failure -R '^thread_rule_tests\.')

echo "== Test suite (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DVANTREL_SANITIZER=address,undefined
cmake --build "$asan_dir" -j "$jobs"
# The third-party plug-ins that build.sh downloaded, for the tests that host them.
mkdir -p "$asan_dir/third-party"
cp "$build_dir"/third-party/*.deb "$asan_dir/third-party/" 2>/dev/null || true
sanitizer_rules="$root/tests/sanitizers"
# Programs labelled x11-menus leave leaks inside X11 libraries that the framework has closed by
# the time of the report (see tests/CMakeLists.txt): they run with leak detection off.
run_sanitized() {
    local leaks=$1; shift
    (cd "$asan_dir" && \
        ASAN_OPTIONS="detect_leaks=$leaks:abort_on_error=1" \
        LSAN_OPTIONS="suppressions=$sanitizer_rules/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$sanitizer_rules/ubsan.supp" \
        xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" "$@")
}
run_sanitized 1 -LE x11-menus
run_sanitized 0 -L x11-menus

echo "== Test suite"
cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs"
