#!/usr/bin/env bash
# Seeds for fuzz_ntfs_records from a real image: every file record (mode byte 0), the run lists
# of its non-resident attributes (mode 1), its boot sector (mode 3) and a whole small volume
# made of them (mode 4). Needs mkntfs; fills the
# image through ntfs-3g when it can mount (as root).
#   fuzz/ntfs_seeds.sh OUT_DIR
set -euo pipefail
out=${1:?usage: ntfs_seeds.sh OUT_DIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'umount "$work/m" 2>/dev/null || true; rm -rf "$work"' EXIT
truncate -s 16M "$work/img"
mkntfs -F -Q -q "$work/img" >/dev/null 2>&1
mkdir "$work/m"
if ntfs-3g "$work/img" "$work/m" 2>/dev/null; then
  mkdir -p "$work/m/d/e"
  head -c 300000 /dev/urandom >"$work/m/d/e/big"
  echo small >"$work/m/d/small"
  for i in $(seq 1 30); do ln "$work/m/d/small" "$work/m/d/link_with_a_long_name_$i"; done
  truncate -s 50M "$work/m/sparse"
  printf 'x' | dd of="$work/m/sparse" bs=1 seek=20000000 conv=notrunc status=none
  umount "$work/m"
fi
python3 - "$work/img" "$out" <<'PY'
import struct, sys
img = open(sys.argv[1], 'rb').read()
out = sys.argv[2]
open(f'{out}/boot', 'wb').write(b'\x03' + img[:512])
cluster = struct.unpack_from('<H', img, 11)[0] * img[13]
mft = struct.unpack_from('<Q', img, 0x30)[0] * cluster
for n in range(64):
    rec = img[mft + n * 1024: mft + (n + 1) * 1024]
    if rec[:4] != b'FILE':
        continue
    open(f'{out}/record{n}', 'wb').write(b'\x00' + rec)
    # Runs of non-resident attributes, as stored (fix-ups not needed for a sample).
    at = struct.unpack_from('<H', rec, 0x14)[0]
    while at + 8 <= 1024:
        kind, length = struct.unpack_from('<II', rec, at)
        if kind == 0xFFFFFFFF or length < 0x18 or at + length > 1024:
            break
        if rec[at + 8]:
            runs = struct.unpack_from('<H', rec, at + 0x20)[0]
            open(f'{out}/runs{n}_{kind:x}', 'wb').write(b'\x01' + rec[at + runs: at + length])
        at += length
# A whole volume of 24 records in 26 KB (mode 4): the boot sector says 512-byte clusters with
# the table at cluster 2, and the table's first record says so too.
vol = bytearray(img[:512])
struct.pack_into('<HB', vol, 11, 512, 1)
struct.pack_into('<Q', vol, 0x28, 52)
struct.pack_into('<Q', vol, 0x30, 2)
vol[0x40] = 2
vol += bytes(512)
table = bytearray(img[mft: mft + 24 * 1024])
at = struct.unpack_from('<H', table, 0x14)[0]
while True:
    kind, length = struct.unpack_from('<II', table, at)
    if kind == 0x80:
        runs = struct.unpack_from('<H', table, at + 0x20)[0]
        struct.pack_into('<QQQ', table, at + 0x28, 24576, 24576, 24576)
        table[at + runs: at + length] = bytes([0x11, 0x30, 0x02]) + bytes(length - runs - 3)
        break
    at += length
vol += table
open(f'{out}/volume', 'wb').write(b'\x04' + vol)
PY
ls "$out" | wc -l
