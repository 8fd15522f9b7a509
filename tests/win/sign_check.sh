#!/usr/bin/env bash
# The signing path with a certificate made here (self-signed, no time stamp: there is no network):
# a program and an installer signed by scripts/sign-windows verify against that certificate and
# still run; the installer's uninstaller is signed as makensis writes it; a wrong password fails
# and leaves the file as it was; without a certificate nothing changes.
# Usage: tests/win/sign_check.sh dist/quenra-<version>-windows-x64.zip
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
zip="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/quenra-sign.XXXXXX")"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WINEPATH QUENRA_SIGN_CERT QUENRA_SIGN_PASS QUENRA_SIGN_TIMESTAMP
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; fail=1; }
verified() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1 | grep -q '^Signature verification: ok'; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Quenra test signing" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout pass:'pa ss$word' >/dev/null 2>&1

(cd "$work" && unzip -q "$zip")
package="$(ls -d "$work"/quenra-*-windows-x64)"
cli="$package/quenra-cli.exe"
dll="$package/libqt6keychain.dll"
before="$(sha256sum < "$cli")"

# No certificate: unsigned, said so, file untouched.
msg="$("$here/scripts/sign-windows" "$cli" 2>&1)" && [ "$before" = "$(sha256sum < "$cli")" ] \
  && grep -q "Not signed" <<<"$msg" && ok "without a certificate: unsigned, and said so" || bad "unsigned path: $msg"

# A wrong password: fails, file untouched.
if QUENRA_SIGN_CERT="$work/cert.p12" QUENRA_SIGN_PASS=wrong "$here/scripts/sign-windows" "$cli" >/dev/null 2>&1; then
  bad "a wrong password signed"
elif [ "$before" != "$(sha256sum < "$cli")" ]; then
  bad "a failed signing changed the file"
else
  ok "a wrong password fails and leaves the file as it was"
fi

export QUENRA_SIGN_CERT="$work/cert.p12" QUENRA_SIGN_PASS='pa ss$word'
"$here/scripts/sign-windows" "$cli" "$dll" || bad "signing exited non-zero"
verified "$cli" && verified "$dll" && ok "program and library signed, verified against the certificate" \
  || { bad "signature does not verify:"; osslsigncode verify -CAfile "$work/cert.pem" -in "$cli" 2>&1 | tail -5; }
osslsigncode verify -CAfile "$work/cert.pem" -in "$cli" 2>&1 | grep -q "Quenra test signing" \
  && ok "signer is the certificate's subject" || bad "signer not named"
"$wine" wineboot --init >/dev/null 2>&1
out="$(cd "$package" && "$wine" ./quenra-cli.exe --version 2>/dev/null | tr -d '\r')"
grep -q '^quenra-cli ' <<<"$out" && ok "the signed program runs: $out" || bad "signed program printed: $out"

# The installer and its uninstaller, signed through scripts/make-installer.
"$here/scripts/make-installer" "$package" 0.0.1 "$work/setup.exe" >/dev/null
verified "$work/setup.exe" && ok "installer signed" || bad "installer signature does not verify"
mkdir "$work/payload" && (cd "$work/payload" && 7z x -y "$work/setup.exe" uninstall.exe >/dev/null)
verified "$work/payload/uninstall.exe" && ok "uninstaller signed" || bad "uninstaller signature does not verify"
exit "$fail"
