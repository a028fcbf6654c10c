#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds every plug-in with its
# tests and installs the VST3 modules into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

packages=$(grep -v '^#' tools/debian-packages.txt | tr '\n' ' ')
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $packages

build_dir=${ZU_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)"
cmake --install "$build_dir" --component zu_plugins
