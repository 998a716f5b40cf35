#!/usr/bin/env bash
# Checks that the C++ sources follow the repository's .clang-format, with
# Debian 12's clang-format (14; another version formats some lines otherwise).
# Lists every file that differs and fails if any does. With --fix, formats
# them in place instead.
# Usage: bash scripts/format.sh [--fix]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

command -v clang-format >/dev/null ||
    { echo "format: clang-format is missing (setup.sh installs it)" >&2; exit 1; }
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
    echo "format: clang-format $version here; the sources are formatted with version 14" >&2
    exit 1
fi

mapfile -t files < <(find app assets bench components platform tests tools \
    -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi

# One clang-format for all the files (starting it once per file took most of
# a minute). It names every file that differs in its messages, one
# "<file>:<line>:<column>: error: code should be clang-formatted" a line.
rc=0
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) || rc=$?
mapfile -t differ < <(printf '%s\n' "$report" |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | uniq)
if [ "$rc" -ne 0 ] && [ ${#differ[@]} -eq 0 ]; then
    echo "format: clang-format failed without naming a file that differs:" >&2
    printf '%s\n' "$report" >&2
    exit 1
fi
if [ ${#differ[@]} -gt 0 ]; then
    echo "format: ${#differ[@]} of ${#files[@]} files differ from .clang-format" \
        "(bash scripts/format.sh --fix formats them):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
fi
echo "format: all ${#files[@]} C++ files follow .clang-format"
