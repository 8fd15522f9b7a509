#!/usr/bin/env bash
# Unzips the Windows package into an empty folder and runs quenra-cli.exe there under wine, in a
# fresh prefix whose PATH holds nothing of the build: what a user with nothing installed gets.
# Usage: tests/win/package_check.sh dist/quenra-<version>-windows-x64.zip
set -euo pipefail
zip="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quenra-package.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WINEPATH
cleanup() {
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && unzip -q "$zip")
app="$(ls -d "$work"/quenra-*-windows-x64)"
mkdir -p "$work/files/sub"
head -c 2500000 /dev/zero > "$work/files/sub/big.bin"
"$wine" wineboot --init >/dev/null 2>&1

fail=0
check() { # name, expected text, command...
  local name="$1" want="$2"; shift 2
  local out
  if ! out="$(cd "$app" && "$wine" "$@" 2>/dev/null)"; then
    echo "FAIL: $name exited non-zero"; fail=1; return
  fi
  if ! grep -q -- "$want" <<<"$out"; then
    echo "FAIL: $name printed:"; echo "$out" | head -20; fail=1; return
  fi
  echo "ok: $name"
}
check "quenra-cli.exe fast-scan --json" '^\[' ./quenra-cli.exe fast-scan --json
check "quenra-cli.exe large --json" '"sizeBytes": 2500000' ./quenra-cli.exe large "Z:${work//\//\\}\\files" --min-mb 1 --json
# Cleaning runs in a second program of the package (quenra-clean.exe), started by quenra-cli.exe.
check "quenra-cli.exe clean projects --dry-run --json" '"dryRun": true' \
  ./quenra-cli.exe clean projects "Z:${work//\//\\}\\files" --dry-run --json

# The app: started on a virtual display with the bundled windows platform plugin, it must still
# be running after a while (a missing DLL or plugin ends it at once).
if command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 1400x900x24 >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  (cd "$app" && DISPLAY=:97 exec "$wine" ./quenra.exe >"$work/app.log" 2>&1) &
  app_pid=$!
  sleep 20
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "ok: quenra.exe starts"
  else
    echo "FAIL: quenra.exe ended at once:"; grep -v "^[0-9a-f]*:fixme" "$work/app.log" | head -20; fail=1
  fi
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
fi
exit "$fail"
