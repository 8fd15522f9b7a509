#!/usr/bin/env bash
# Cross-compiles the Windows walker, deletion, status and content-reading backends with mingw-w64 and runs their test
# under wine. Exits 77 (skipped) when the compiler or wine is missing.
# Usage: tests/win/run.sh [build-folder]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../../src/core" && pwd)"
out="${1:-${TMPDIR:-/tmp}/quenra-win-build}"

cxx="$(command -v x86_64-w64-mingw32-g++-posix || true)"
wine=""
if command -v dpkg >/dev/null; then
  wine="$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)"
fi
[ -n "$wine" ] && [ -x "$wine" ] || wine="$(command -v wine64 || command -v wine || true)"
if [ -z "$cxx" ] || [ -z "$wine" ]; then
  echo "skipped: needs x86_64-w64-mingw32-g++-posix and wine64"
  exit 77
fi

sources=(
  "$src/fs/walker_win.cpp" "$src/fs/remove_tree_win.cpp" "$src/fs/walker.cpp" "$src/fs/space_tally.cpp" "$src/fs/skip_rule.cpp"
  "$src/fs/file_status_win.cpp" "$src/fs/path_forms_win.cpp" "$src/fs/content_reader.cpp" "$src/fs/content_reader_win.cpp"
  "$here/win_backends_test.cpp"
)
exe="$out/win_backends_test.exe"
mkdir -p "$out"
stale=0
[ -f "$exe" ] || stale=1
for f in "${sources[@]}" "$src"/fs/*.h "$here/../disk_tally.h"; do
  [ "$f" -nt "$exe" ] && stale=1
done
if [ "$stale" = 1 ]; then
  "$cxx" -std=c++20 -municode -static -O1 -Wall -Wextra -Wno-unused-parameter \
    -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0A00 \
    -I"$src" "${sources[@]}" -lntdll -o "$exe.tmp"
  mv "$exe.tmp" "$exe"
fi

# A throw-away prefix; its first boot takes a few seconds. No Mono or Gecko prompts.
prefix="$(mktemp -d "${TMPDIR:-/tmp}/quenra-wine.XXXXXX")"
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || true)"
cleanup() {
  [ -n "$wineserver" ] && WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
"$wine" "$exe"
