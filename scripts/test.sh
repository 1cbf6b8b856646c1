#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test with ctest.
# With --sanitize: the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# folder of their own; any report fails the test that caused it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANTA_BUILD_DIR:-$top/build-tests}"
options=()
case "${1:-}" in
  "") ;;
  --sanitize)
    build="$build-asan"
    options+=(-DORVANTA_SANITIZE=ON)
    # Set before the build too: test discovery runs the test programs.
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
    export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
    ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TESTS=ON "${options[@]}"
cmake --build "$build" -j "$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
