#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format
# says; with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
mode=(--dry-run --Werror)
if [ "${1:-}" = "--fix" ]; then
    mode=(-i)
fi

# Only the project's own sources: JUCE and the build stay out.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- 'shared/*' 'dodover/*' 'tests/*' | grep -E '\.(h|hpp|cpp|c)$')
else
    mapfile -t files < <(find shared dodover tests -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | sort)
fi

if [ "${#files[@]}" -eq 0 ]; then
    echo "check-format: no C++ files found" >&2
    exit 1
fi

printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$clang_format" --style=file "${mode[@]}"
