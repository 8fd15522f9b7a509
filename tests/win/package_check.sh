#!/usr/bin/env bash
# Unzips the Windows package into an empty folder and runs quenra-cli.exe there under wine, in a
# fresh prefix whose PATH holds nothing of the build: what a user with nothing installed gets.
# Then looks at what a Windows user meets first: each program's resources, the package's size
# and licences, and the app's window on a display of its own.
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
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && unzip -q "$zip")
app="$(ls -d "$work"/quenra-*-windows-x64)"
version="$(basename "$app" | sed 's/^quenra-\(.*\)-windows-x64$/\1/')"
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

check "quenra-cli.exe --version" "^quenra-cli $version\b" ./quenra-cli.exe --version

# What Explorer, Start and Windows read from each program: icon, version details, manifest.
for exe in quenra.exe quenra-cli.exe quenra-clean.exe; do
  resources="$(wrestool -l "$app/$exe" 2>/dev/null || true)"
  details="$(wrestool -x --raw -t 16 "$app/$exe" 2>/dev/null | tr -d '\0' || true)"
  manifest="$(wrestool -x --raw -t 24 "$app/$exe" 2>/dev/null || true)"
  missing=""
  grep -q "type=group_icon" <<<"$resources" || missing+=" icon"
  for text in "ProductNameQuenra" "ProductVersion$version" "FileVersion$version" "OriginalFilename$exe" \
              "CompanyName" "LegalCopyright" "FileDescription"; do
    grep -q "$text" <<<"$details" || missing+=" VERSIONINFO:$text"
  done
  for text in 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a PerMonitorV2 'true/pm' '<longPathAware[^>]*>true' \
              'level="asInvoker"' 'Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
    grep -q -- "$text" <<<"$manifest" || missing+=" manifest:$text"
  done
  if [ -n "$missing" ]; then echo "FAIL: $exe lacks$missing"; fail=1; else echo "ok: $exe resources"; fi
done

# Lean: no debug information in anything shipped, and the whole within 40 MiB.
fat=""
while IFS= read -r -d '' bin; do
  x86_64-w64-mingw32-objdump -h "$bin" | grep -q ' \.debug_' && fat+=" ${bin#"$app/"}"
done < <(find "$app" \( -name '*.exe' -o -name '*.dll' \) -print0)
if [ -n "$fat" ]; then echo "FAIL: debug information in$fat"; fail=1; else echo "ok: every binary stripped"; fi
bytes="$(du -sb "$app" | cut -f1)"
if [ "$bytes" -gt $((40 * 1024 * 1024)) ]; then
  echo "FAIL: $bytes bytes unpacked, over 40 MiB"; fail=1
else
  echo "ok: $((bytes / 1024 / 1024)) MiB unpacked"
fi

# Every licence file README.txt names is there, and nothing in licenses\ goes unnamed.
named="$(grep -o '[A-Za-z0-9.-]*\.txt' "$app/README.txt" | grep -v '^README' | sort -u)"
present="$(cd "$app/licenses" && ls ./*.txt | sed 's|^\./||' | sort -u)"
if [ "$named" != "$present" ]; then
  echo "FAIL: README.txt names and licenses\\ differ:"; diff <(echo "$named") <(echo "$present"); fail=1
else
  echo "ok: $(wc -l <<<"$named") licence files, all named in README.txt"
fi

# The app: started on a display of its own with the bundled windows platform plugin, its
# window must appear (a missing DLL or plugin ends it at once; a hang shows no window).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  source "$(dirname "$0")/display.sh"
  start_display "$work"
  (cd "$app" && exec "$wine" ./quenra.exe >"$work/app.log" 2>&1) &
  app_pid=$!
  shown=""
  wait_for_window "$app_pid" && shown="$window"
  if [ -n "$shown" ]; then
    size="$(xdotool getwindowgeometry "$shown" | sed -n 's/.*Geometry: //p')"
    echo "ok: quenra.exe shows its window ($size on $DISPLAY)"
  elif kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL: quenra.exe runs but shows no window within 60 s"; fail=1
  else
    echo "FAIL: quenra.exe ended at once:"; grep -v "^[0-9a-f]*:fixme" "$work/app.log" | head -20; fail=1
  fi
else
  echo "FAIL: Xvfb and xdotool are needed to see the app's window (scripts/deps windows)"; fail=1
fi
exit "$fail"
