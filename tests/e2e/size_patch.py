#!/usr/bin/env python3
"""Sets the recorded size of one file in a volume image far past its data,
in place, the way one damaged field would: the directory entry (FAT), the
stream extension (exFAT, its entry set checksum redone), the $DATA
attribute's sizes (NTFS), the data fork's logical size (HFS+, and classic
HFS's four bytes of it: "hfsclassic", sizes below 4 GiB) or the inode
item's size (BTRFS, through btrfs inspect-internal and btrfs-map-logical,
both copies of the leaf with their checksums redone) or the inode's data
stream size (APFS, beside its name field; the block's checksum redone).

Usage: size_patch.py fat|exfat|ntfs|hfs|hfsclassic|btrfs|apfs IMAGE NAME SIZE

NAME is the file's name as the volume keeps it (FAT: the 11-character short
name, e.g. "BIG     BIN"). Exit 0 when every record of that name was
changed, 1 when none was found.
"""
import re
import struct
import subprocess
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


def hfs_classic(data, name, size):
    # The key: its length, a reserved byte, the parent id, the name as a
    # Pascal string (Mac OS Roman); the record follows on a word boundary.
    raw = name.encode("mac_roman")
    key = bytes([len(raw)]) + raw
    hits = []
    at = data.find(key)
    while at >= 0:
        key_start = at - 6
        if key_start >= 0 and 6 + len(raw) <= data[key_start] <= 37:
            record = key_start + 1 + data[key_start]
            record += record % 2
            if record + 30 <= len(data) and data[record] == 2:
                struct.pack_into(">I", data, record + 26, size)
                hits.append(record)
        at = data.find(key, at + 1)
    return hits


def crc32c(data):
    table = crc32c.table
    if table is None:
        table = crc32c.table = []
        for i in range(256):
            c = i
            for _ in range(8):
                c = (c >> 1) ^ 0x82F63B78 if c & 1 else c >> 1
            table.append(c)
    crc = 0xFFFFFFFF
    for b in data:
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8)
    return crc ^ 0xFFFFFFFF


crc32c.table = None


def btrfs(data, name, size, image):
    """The inode item's size (btrfs inspect-internal finds the leaf, btrfs-map-logical
    its copies); each copy's checksum is redone."""
    tree = subprocess.run(["btrfs", "inspect-internal", "dump-tree", "-t", "fs", image], capture_output=True,
                          text=True, check=True).stdout
    super_text = subprocess.run(["btrfs", "inspect-internal", "dump-super", image], capture_output=True, text=True,
                                check=True).stdout
    nodesize = int(re.search(r"^nodesize\s+(\d+)", super_text, re.M).group(1))
    ref = re.search(r"key \((\d+) INODE_REF \d+\).*\n\s+index \d+ namelen \d+ name: " + re.escape(name) + "\n",
                    tree)
    if not ref:
        return []
    inode = ref.group(1)
    leaf = None
    itemoff = None
    for line in tree.splitlines():
        m = re.match(r"leaf (\d+) ", line)
        if m:
            leaf = int(m.group(1))
        m = re.search(r"key \(" + inode + r" INODE_ITEM 0\) itemoff (\d+)", line)
        if m:
            itemoff = int(m.group(1))
            break
    if itemoff is None:
        return []
    mirrors = subprocess.run(["btrfs-map-logical", "-l", str(leaf), image], capture_output=True, text=True,
                             check=True).stdout
    hits = []
    for physical in re.findall(r"physical (\d+)", mirrors):
        at = int(physical)
        struct.pack_into("<Q", data, at + 101 + itemoff + 16, size)
        struct.pack_into("<I", data, at, crc32c(bytes(data[at + 32:at + nodesize])))
        hits.append(at)
    return hits


def fletcher64(block):
    low = high = 0
    for (word,) in struct.iter_unpack("<I", block[8:]):
        low = (low + word) % 0xFFFFFFFF
        high = (high + low) % 0xFFFFFFFF
    c1 = 0xFFFFFFFF - (low + high) % 0xFFFFFFFF
    c2 = 0xFFFFFFFF - (low + c1) % 0xFFFFFFFF
    return (c2 << 32) | c1


def apfs(data, name, size):
    """The data stream's size in the inode's extended fields, found by the
    name field beside it; the block's checksum is redone."""
    block_size = struct.unpack_from("<I", data, 36)[0]
    key = name.encode() + b"\0"
    hits = []
    at = data.find(key)
    while at >= 0:
        # The fields' header (count, bytes used, then 4 bytes a field) lies
        # before the values; the name's value is the one that starts here.
        for count in range(1, 8):
            for gap in range(0, 64, 8):
                head = at - gap - 4 - 4 * count
                if head < 0:
                    continue
                number, used = struct.unpack_from("<HH", data, head)
                if number != count or used > 512:
                    continue
                fields = [struct.unpack_from("<BBH", data, head + 4 + 4 * i) for i in range(count)]
                value = head + 4 + 4 * count
                places = {}
                for kind, _, length in fields:
                    places[kind] = value
                    value += (length + 7) & ~7
                if places.get(4) != at or 8 not in places or value - (head + 4 + 4 * count) != used:
                    continue
                struct.pack_into("<Q", data, places[8], size)
                start = at - at % block_size
                struct.pack_into("<Q", data, start, fletcher64(bytes(data[start:start + block_size])))
                hits.append(places[8])
        at = data.find(key, at + 1)
    return hits


def main(argv):
    if "--help" in argv[1:] or "-h" in argv[1:]:
        print(__doc__.strip())
        return 0
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    kind, image, name, size = argv[1], argv[2], argv[3], int(argv[4], 0)
    with open(image, "rb") as f:
        data = bytearray(f.read())
    if kind == "btrfs":
        hits = btrfs(data, name, size, image)
    else:
        hits = {"fat": fat, "exfat": exfat, "ntfs": ntfs, "hfs": hfs, "hfsclassic": hfs_classic,
                "apfs": apfs}[kind](data, name, size)
    if not hits:
        print(f"no record of {name} in {image}", file=sys.stderr)
        return 1
    with open(image, "r+b") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
