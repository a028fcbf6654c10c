#!/usr/bin/env bash
# Runs the whole test suite of a build made by tools/setup-and-build.sh, under
# a virtual X display for the editors.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ZU_BUILD_DIR:-build}
xvfb-run --auto-servernum --server-args="-screen 0 1600x1200x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
