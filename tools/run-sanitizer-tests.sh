#!/usr/bin/env bash
# Builds the project twice more, with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan) and with ThreadSanitizer
# (build-tsan), and runs the whole suite in each. Needs what
# tools/setup-and-build.sh installs. Arguments go to ctest (-R, -E ...).
set -euo pipefail
cd "$(dirname "$0")/.."

for sanitizers in address,undefined thread; do
    build_dir=build-${sanitizers%%,*}
    build_dir=${build_dir/address/asan}
    build_dir=${build_dir/thread/tsan}
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZU_SANITIZE="$sanitizers"
    cmake --build "$build_dir" --parallel "$(nproc)"
    ZU_BUILD_DIR=$build_dir ./tools/run-tests.sh "$@"
done
