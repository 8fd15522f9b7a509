#!/usr/bin/env bash
# Makes a wine prefix whose user profile looks like a Windows developer's: %USERPROFILE%,
# %APPDATA%, %LOCALAPPDATA% and %TEMP% filled with caches, projects, large and duplicate files
# and a git repository, for looking at the app in a real window.
#
#   tests/win/make_profile.sh [build-win [dpi]]   # prefix: <build>/wineprofile, made again each run
#   QUENRA_WINE_PREFIX=$PWD/build-win/wineprofile QUENRA_WINE_DISPLAY=:99 \
#     build-win/wine-run build-win/src/app/quenra.exe
# dpi 144 is Windows' 150 % scaling. The prefix's wineserver keeps the first X display's size: stop
# it (WINEPREFIX=... wineserver -k) before starting the app on another display.
set -euo pipefail
build="$(cd "${1:-build-win}" && pwd)"
dpi="${2:-96}"
prefix="$build/wineprofile"
[ -x "$build/wine-run" ] || { echo "No $build/wine-run: configure the Windows build first." >&2; exit 1; }

rm -rf "$prefix" "$prefix.lock"
# wine-run makes the prefix on first use; "cmd /c set" also shows the profile's variables.
env_text="$(QUENRA_WINE_PREFIX="$prefix" "$build/wine-run" cmd /c set | tr -d '\r')"
winvar() { sed -n "s/^$1=//p" <<<"$env_text"; }
# C:\users\me\AppData\Local -> <prefix>/drive_c/users/me/AppData/Local
unix() {
  local p="${1#[Cc]:\\}"
  echo "$prefix/drive_c/${p//\\//}"
}
profile="$(unix "$(winvar USERPROFILE)")"
roaming="$(unix "$(winvar APPDATA)")"
local_="$(unix "$(winvar LOCALAPPDATA)")"
temp="$(unix "$(winvar TEMP)")"
for dir in "$profile" "$roaming" "$local_" "$temp"; do
  case "$dir" in "$prefix"/drive_c/*) ;; *) echo "Not inside the prefix: $dir" >&2; exit 1 ;; esac
done

QUENRA_WINE_PREFIX="$prefix" "$build/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
  /t REG_DWORD /d "$dpi" /f >/dev/null

# wine links Desktop, Documents, Templates, ... to the Linux home: a scan of the profile would
# walk the real home folder. Real, empty folders take their place.
find "$profile" -type l -print0 | while IFS= read -r -d '' link; do
  rm "$link" && mkdir "$link"
done

# Files of a given size: random content where duplicates must differ, sparse where only size counts.
random_file() { mkdir -p "$(dirname "$1")" && head -c "$2" /dev/urandom >"$1"; }
sparse_file() { mkdir -p "$(dirname "$1")" && truncate -s "$2" "$1"; }
text_file() { mkdir -p "$(dirname "$1")" && printf '%s' "$2" >"$1"; }

# Caches the fast scan and the system clean measure.
random_file "$roaming/npm-cache/_cacache/content-v2/sha512/aa/pkg" 3145728
random_file "$roaming/npm-cache/_logs/debug.log" 40960
random_file "$local_/pip/Cache/http/a/b/wheel" 2097152
random_file "$profile/.gradle/caches/modules-2/files-2.1/lib.jar" 5242880
random_file "$profile/.gradle/wrapper/dists/gradle-8.5-bin/gradle.zip" 1048576
random_file "$local_/Pub/Cache/hosted/pub.dev/http-1.2.0/lib/http.dart" 524288
random_file "$roaming/Code/CachedData/abc/chrome/js/cache" 786432
random_file "$local_/Google/Chrome/User Data/Default/Cache/Cache_Data/f_000001" 1572864
random_file "$temp/setup-1234/payload.tmp" 2621440
random_file "$temp/~DF1234.tmp" 65536

# Android emulator data.
random_file "$profile/.android/avd/Pixel_7_API_34.avd/userdata-qemu.img" 4194304
text_file "$profile/.android/avd/Pixel_7_API_34.ini" "path.rel=avd/Pixel_7_API_34.avd"
random_file "$local_/Android/Sdk/system-images/android-34/google_apis/x86_64/system.img" 3145728
random_file "$profile/.android/cache/sdkbin-1_abc" 262144

# A Flutter project with build output, and a Laravel project with its dependency folders.
flutter="$profile/source/flutter_app"
text_file "$flutter/pubspec.yaml" $'name: flutter_app\ndependencies:\n  flutter:\n    sdk: flutter\n'
random_file "$flutter/build/app/outputs/app-release.apk" 6291456
random_file "$flutter/.dart_tool/flutter_build/dart_plugin_registrant.dart" 131072
text_file "$flutter/lib/main.dart" "void main() {}"
laravel="$profile/source/shop"
text_file "$laravel/artisan" $'#!/usr/bin/env php\n'
text_file "$laravel/composer.json" '{"name": "acme/shop", "require": {"php": "^8.2", "laravel/framework": "^11.0"}}'
random_file "$laravel/vendor/laravel/framework/src/Foundation/Application.php" 2097152
random_file "$laravel/node_modules/vite/dist/index.js" 1048576
random_file "$laravel/storage/framework/cache/data/aa/bb/cache" 327680
random_file "$laravel/bootstrap/cache/packages.php" 20480

# A git repository with some history.
repo="$profile/source/tool"
mkdir -p "$repo"
git -C "$repo" init -q
for i in 1 2 3; do
  random_file "$repo/data$i.bin" 262144
  git -C "$repo" add -A
  git -C "$repo" -c user.name=dev -c user.email=dev@example.com commit -qm "Add data $i"
done

# Large files, and duplicates of a few sizes (copies in other folders, one near-copy).
sparse_file "$profile/Downloads/ubuntu-24.04-desktop-amd64.iso" 620M
sparse_file "$profile/Videos/holiday.mp4" 140M
sparse_file "$profile/Documents/backup.zip" 60M
random_file "$profile/Pictures/IMG_0001.jpg" 3145728
cp "$profile/Pictures/IMG_0001.jpg" "$profile/Desktop/IMG_0001 (copy).jpg"
cp "$profile/Pictures/IMG_0001.jpg" "$profile/Downloads/IMG_0001.jpg"
random_file "$profile/Documents/report.pdf" 1572864
cp "$profile/Documents/report.pdf" "$profile/Downloads/report(1).pdf"
cp "$profile/Documents/report.pdf" "$profile/Desktop/near-copy.pdf"
printf 'x' | dd of="$profile/Desktop/near-copy.pdf" bs=1 seek=1000 conv=notrunc status=none

echo "Profile ready in $prefix ($dpi dpi):"
for name in USERPROFILE APPDATA LOCALAPPDATA TEMP; do echo "  %$name% = $(winvar "$name")"; done
