#!/usr/bin/env bash
# Lists the C++ sources that .clang-format would change, and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/../.."
bad=0
while IFS= read -r -d '' f; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || { echo "$f"; bad=1; }
done < <(find engine cli server host account_server tests bench \( -name '*.cpp' -o -name '*.h' \) -print0)
[ "$bad" -eq 0 ] || echo "format: run clang-format -i on the files above" >&2
exit "$bad"
