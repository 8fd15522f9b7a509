#!/usr/bin/env bash
# Checks the per-user installer beside its zip.
#   Always: the installer carries exactly the zip's files, byte for byte, and its own version
#   details.
#   Under wine64, in a fresh prefix (the installer is a 64-bit program): a silent install of an
#   older version made here, then of this one over it (upgrade in place), the Start-menu shortcut,
#   the desktop one only when asked, every value of the uninstall entry, the installed
#   quenra-cli.exe --version, refusal to install or uninstall while the app runs (it holds the
#   named mutex), and a silent uninstall that leaves nothing of the program but keeps the user's
#   data.
# Usage: tests/win/installer_check.sh dist/quenra-<version>-setup-x64.exe dist/quenra-<version>-windows-x64.zip
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
setup="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
zip="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
version="$(basename "$setup" | sed 's/^quenra-\(.*\)-setup-x64\.exe$/\1/')"
work="$(mktemp -d "${TMPDIR:-/tmp}/quenra-installer.XXXXXX")"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
wineserver="$(dirname "$wine")/wineserver"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= HOME="$work/home"
unset WINEPATH
mkdir -p "$HOME"
xvfb=""
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; fail=1; }

# --- what can be seen without running it
(cd "$work" && unzip -q "$zip")
package="$(ls -d "$work"/quenra-*-windows-x64)"
mkdir "$work/payload"
(cd "$work/payload" && 7z x -y "$setup" >/dev/null)
rm -rf "$work/payload/\$PLUGINSDIR" "$work/payload/uninstall.exe" # NSIS's own; written at install
if diff -r "$package" "$work/payload" >"$work/diff" 2>&1; then
  ok "the installer holds the zip's $(find "$package" -type f | wc -l) files, byte for byte"
else
  bad "the installer's files differ from the zip's:"; head -20 "$work/diff"
fi
details="$(wrestool -x --raw -t 16 "$setup" 2>/dev/null | tr -d '\0' || true)"
if grep -q "ProductNameQuenra" <<<"$details" && grep -q "ProductVersion$version" <<<"$details"; then
  ok "installer version details ($version)"
else
  bad "the installer lacks its version details"
fi

# The winget and Scoop manifests beside them name these very files.
dist="$(dirname "$setup")"
setup_sha="$(sha256sum "$setup" | cut -d' ' -f1)"
zip_sha="$(sha256sum "$zip" | cut -d' ' -f1)"
if python3 - "$dist/scoop/quenra.json" "$zip_sha" "$version" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
a = m["architecture"]["64bit"]
assert m["version"] == sys.argv[3] and a["hash"] == sys.argv[2], m
assert a["url"].endswith("/quenra-%s-windows-x64.zip" % sys.argv[3]) and a["extract_dir"] == "quenra-%s-windows-x64" % sys.argv[3]
PY
then ok "Scoop manifest names the zip"; else bad "Scoop manifest"; fi
if grep -qi "^ *InstallerSha256: $setup_sha\$" "$dist/winget/Quenra.Quenra.installer.yaml" &&
   grep -q "^ *InstallerUrl: .*/$(basename "$setup")\$" "$dist/winget/Quenra.Quenra.installer.yaml" &&
   [ "$(grep -h '^PackageVersion:' "$dist"/winget/*.yaml | sort -u)" = "PackageVersion: $version" ]; then
  ok "winget manifests name the installer"
else
  bad "winget manifests"
fi

# --- running it, in a fresh prefix
"$wine" wineboot --init >/dev/null 2>&1
user="$(whoami)"
profile="$WINEPREFIX/drive_c/users/$user"
installed="$profile/AppData/Local/Programs/Quenra"
menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quenra.lnk"
desktop="$profile/Desktop/Quenra.lnk"
data="$profile/AppData/Roaming/DalmoraCleaner"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenra'

run_setup() { # installer, arguments...: waits for it and everything it started
  local status=0
  "$wine" "$@" || status=$?
  "$wineserver" -w
  return "$status"
}
# wine's reg prints "Unable to find..." on standard output: only its exit status tells.
entry() { local out; out="$("$wine" reg query "$key" 2>/dev/null)" && tr -d '\r' <<<"$out"; }
value() { entry | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

# An older version, with a file this one no longer has: the upgrade must take it away.
old="$work/old/quenra-0.0.1-windows-x64"
mkdir -p "$work/old" && cp -r "$package" "$old" && echo stale > "$old/old-only.txt"
"$here/scripts/make-installer" "$old" 0.0.1 "$work/old/setup.exe" >"$work/old/make.log" 2>&1 ||
  { bad "the older installer could not be made:"; cat "$work/old/make.log"; }
run_setup "$work/old/setup.exe" /S || bad "the older installer failed"
[ -f "$installed/old-only.txt" ] && [ "$(value DisplayVersion)" = 0.0.1 ] && ok "older version installed" \
  || bad "older version not installed"
[ ! -e "$desktop" ] && ok "no desktop shortcut unasked" || bad "a desktop shortcut without /DESKTOP"

mkdir -p "$data" && echo '{}' > "$data/data.json" # the user's own data
if run_setup "$setup" /S /DESKTOP; then ok "silent install over it"; else bad "silent install exited non-zero"; fi
[ -f "$installed/quenra.exe" ] && [ -f "$installed/uninstall.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] \
  && ok "installed into %LOCALAPPDATA%\\Programs\\Quenra" || bad "files missing in $installed"
[ ! -e "$installed/old-only.txt" ] && ok "upgrade removed the older version's files" || bad "old-only.txt left"
[ -f "$menu" ] && ok "Start-menu shortcut" || bad "no Start-menu shortcut"
[ -f "$desktop" ] && ok "desktop shortcut when asked" || bad "no desktop shortcut after /DESKTOP"
for name in DisplayName DisplayVersion Publisher DisplayIcon EstimatedSize UninstallString QuietUninstallString; do
  [ -n "$(value "$name")" ] || bad "uninstall entry lacks $name"
done
win_installed="C:\\users\\$user\\AppData\\Local\\Programs\\Quenra"
expect() { # name, value it must have
  [ "$(value "$1")" = "$2" ] && ok "uninstall entry $1: $2" || bad "uninstall entry $1 is '$(value "$1")', not '$2'"
}
expect DisplayName Quenra
expect DisplayVersion "$version"
expect Publisher "Quenra developers"
expect DisplayIcon "$win_installed\\quenra.exe,0"
expect UninstallString "\"$win_installed\\uninstall.exe\""
expect QuietUninstallString "\"$win_installed\\uninstall.exe\" /S"
# EstimatedSize is in KiB: the installed files' size, within a tenth (cluster rounding aside).
estimated=$(( $(value EstimatedSize) ))
actual=$(du -sk --apparent-size "$installed" | cut -f1)
[ "$estimated" -gt $((actual * 9 / 10)) ] && [ "$estimated" -lt $((actual * 11 / 10)) ] \
  && ok "uninstall entry EstimatedSize: $estimated KiB ($actual KiB installed)" \
  || bad "uninstall entry EstimatedSize $estimated KiB, $actual KiB installed"
out="$(cd "$installed" && "$wine" ./quenra-cli.exe --version 2>/dev/null | tr -d '\r')"
grep -q "^quenra-cli $version\b" <<<"$out" && ok "installed quenra-cli.exe --version: $out" || bad "--version printed: $out"

# While the app runs, neither an install nor an uninstall touches it.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  source "$(dirname "$0")/display.sh"
  start_display "$work"
  (cd "$installed" && exec "$wine" ./quenra.exe >/dev/null 2>&1) & app=$!
  wait_for_window "$app" || bad "the installed quenra.exe shows no window"
  status=0; "$wine" "$setup" /S || status=$?
  [ "$status" = 2 ] && ok "install refused while Quenra runs" || bad "install while running exited $status"
  [ "$(value DisplayVersion)" = "$version" ] && [ -f "$installed/quenra.exe" ] || bad "the refused install changed the installed one"
  # _?= runs the uninstaller in place (not from a copy in TEMP), so its exit status is its own.
  status=0; "$wine" "$installed/uninstall.exe" /S "_?=$win_installed" || status=$?
  [ "$status" = 2 ] && [ -f "$installed/quenra.exe" ] && [ -f "$installed/uninstall.exe" ] && [ -n "$(entry)" ] \
    && ok "uninstall refused while Quenra runs" || bad "uninstall while running exited $status or went ahead"
  kill -0 "$app" 2>/dev/null && ok "Quenra kept running through both" || bad "Quenra was ended"
  kill "$app" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true
  export DISPLAY=
else
  bad "Xvfb and xdotool are needed to check the refusal while running (scripts/deps windows)"
fi

# Uninstall as Settings > Apps does, silently: nothing of the program stays, the data does.
quiet="$(value QuietUninstallString)"
run_setup "$(sed 's/^"\(.*\)" \/S$/\1/' <<<"$quiet" | sed 's|\\|/|g; s|^C:|'"$WINEPREFIX"'/drive_c|')" /S || true
left="$(find "$installed" 2>/dev/null || true)"
[ -z "$left" ] && ok "uninstall removed the program folder" || { bad "left behind:"; echo "$left" | head; }
[ ! -e "$menu" ] && [ ! -e "$desktop" ] && ok "shortcuts removed" || bad "a shortcut is left"
[ -z "$(entry)" ] && ok "uninstall entry removed" || bad "uninstall entry is left"
[ -f "$data/data.json" ] && ok "the user's data kept (the default)" || bad "the user's data was removed unasked"
exit "$fail"
