#!/usr/bin/env python3
"""Sets the recorded size of one file in a volume image far past its data,
in place, the way one damaged field would: the directory entry (FAT), the
stream extension (exFAT, its entry set checksum redone), the $DATA
attribute's sizes (NTFS) or the data fork's logical size (HFS+).

Usage: size_patch.py fat|exfat|ntfs|hfs IMAGE NAME SIZE

NAME is the file's name as the volume keeps it (FAT: the 11-character short
name, e.g. "BIG     BIN"). Exit 0 when every record of that name was
changed, 1 when none was found.
"""
import struct
import sys


def fat(data, name, size):
    key = name.encode("ascii")
    hits = []
    at = data.find(key)
    while at >= 0:
        if at % 32 == 0 and data[at + 11] & 0x18 == 0:
            struct.pack_into("<I", data, at + 28, size)
            hits.append(at)
        at = data.find(key, at + 1)
    return hits


def exfat(data, name, size):
    key = name.encode("utf-16-le")
    hits = []
    at = data.find(key)
    while at >= 0:
        # The first name entry (0xC1) follows the stream extension (0xC0),
        # which follows the file entry (0x85).
        name_entry = at - 2
        if name_entry % 32 == 0 and data[name_entry] == 0xC1 and data[name_entry - 32] == 0xC0 \
                and data[name_entry - 64] == 0x85:
            stream = name_entry - 32
            start = name_entry - 64
            struct.pack_into("<Q", data, stream + 8, size)   # valid data length
            struct.pack_into("<Q", data, stream + 24, size)  # data length
            count = data[start + 1]
            checksum = 0
            for i in range(32 * (count + 1)):
                if i in (2, 3):
                    continue
                checksum = (((checksum << 15) | (checksum >> 1)) + data[start + i]) & 0xFFFF
            struct.pack_into("<H", data, start + 2, checksum)
            hits.append(start)
        at = data.find(key, at + 1)
    return hits


def ntfs(data, name, size):
    key = name.encode("utf-16-le")
    hits = []
    at = data.find(b"FILE")
    while at >= 0:
        if at % 512 == 0 and at + 1024 <= len(data):
            record = bytearray(data[at:at + 1024])
            usa, usa_count = struct.unpack_from("<HH", record, 4)
            for i in range(1, usa_count):
                record[512 * i - 2:512 * i] = record[usa + 2 * i:usa + 2 * i + 2]
            if key in record:
                pos = struct.unpack_from("<H", record, 20)[0]
                while pos + 16 <= 1024:
                    kind, length = struct.unpack_from("<II", record, pos)
                    if kind == 0xFFFFFFFF or length == 0:
                        break
                    if kind == 0x80 and record[pos + 8] == 1 and record[pos + 9] == 0:
                        for field in (48, 56):
                            off = pos + field
                            if off % 512 > 502:
                                raise SystemExit("the size field meets a fixup")
                            struct.pack_into("<Q", data, at + off, size)
                        hits.append(at)
                    pos += length
        at = data.find(b"FILE", at + 1)
    return hits


def hfs(data, name, size):
    key = struct.pack(">H", len(name)) + name.encode("utf-16-be")
    hits = []
    at = data.find(key)
    while at >= 0:
        key_start = at - 6
        if key_start >= 0:
            key_length = struct.unpack_from(">H", data, key_start)[0]
            if key_length == 4 + len(key):
                record = key_start + 2 + key_length
                if struct.unpack_from(">H", data, record)[0] == 0x0002:
                    struct.pack_into(">Q", data, record + 88, size)
                    hits.append(record)
        at = data.find(key, at + 1)
    return hits


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    kind, image, name, size = argv[1], argv[2], argv[3], int(argv[4], 0)
    with open(image, "rb") as f:
        data = bytearray(f.read())
    hits = {"fat": fat, "exfat": exfat, "ntfs": ntfs, "hfs": hfs}[kind](data, name, size)
    if not hits:
        print(f"no record of {name} in {image}", file=sys.stderr)
        return 1
    with open(image, "r+b") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
