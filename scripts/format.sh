#!/usr/bin/env bash
# Checks that the tracked C and C++ sources follow .clang-format: lists each
# file that would change and fails when there is one. With --fix, formats
# those files in place instead.
#   scripts/format.sh [--fix]
# CLANG_FORMAT names the program (default clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=false
case "${1:-}" in
  --fix) fix=true ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "$format not found" >&2; exit 2; }

# Tracked files only, so build folders and scratch files never count.
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
unformatted=()
for file in "${files[@]}"; do
  if ! "$format" --style=file "$file" | cmp -s - "$file"; then
    unformatted+=("$file")
  fi
done
if [[ ${#unformatted[@]} -eq 0 ]]; then
  echo "format: all ${#files[@]} files follow .clang-format"
  exit 0
fi
if $fix; then
  "$format" --style=file -i "${unformatted[@]}"
  printf 'formatted %s\n' "${unformatted[@]}"
  exit 0
fi
printf '%s\n' "${unformatted[@]}"
echo "format: ${#unformatted[@]} of ${#files[@]} files need formatting (scripts/format.sh --fix)" >&2
exit 1
