// The names recovered and repaired files get where they are written. A found
// name is outside input (any UTF-16 a damaged directory holds); it is kept
// as it was, and only what the destination's file system cannot hold is
// changed. What leaves here is always one path component: no "/" or NUL,
// never "", "." or "..", within the file system's length limit, and
// cleaning a cleaned name changes nothing.
#pragma once

#include <QString>

// Which names the destination can hold.
enum class NameRule : quint8 {
    // ext2/3/4, BTRFS, XFS and every other file system of this system, and
    // the entries of a zip archive: anything but "/" and NUL, at most 255
    // UTF-8 bytes.
    Posix,
    // FAT, exFAT and NTFS (vfat, exfat, ntfs3, ntfs-3g and exfat-fuse
    // through fuseblk) and SMB shares: none of \ / : * ? " < > | or
    // U+0000-U+001F, no trailing dot or space, no device name (CON, NUL,
    // COM1 ...) as the part before the first dot. Linux's vfat takes at most
    // 255 UTF-8 bytes as well, which also keeps a name within 255 UTF-16 units.
    Windows,
};

// The longest name this system's file systems store, in UTF-8 bytes, under
// either rule.
constexpr int kMaxTargetNameBytes = 255;

// The character that takes the place of one the destination cannot hold.
constexpr char16_t kNameReplacement = u'_';

// The found name (up to its first NUL, at most 255 units) with each
// character `rule` cannot hold replaced by "_", and so are unpaired
// surrogates and U+FFFD (a name the reader could not decode shows where);
// "." and ".." become "_" and "__"; an empty name "Unnamed-<id>". Then
// shortened to the rule's limit, the stem cut at a character boundary and
// the extension kept.
QString SafeName(const QString &name, quint32 id = 0, NameRule rule = NameRule::Posix);
QString SafeName(const char16_t *name, quint32 id = 0, NameRule rule = NameRule::Posix);

// True for the characters SafeName replaces under `rule` wherever they stand.
bool IsReplacedCharacter(char16_t c, NameRule rule);

// `prefix` + `name` (a cleaned name), shortened like SafeName so the result
// still fits: "Copy2_" + a 255-byte name loses the end of its stem.
QString PrefixedName(const QString &prefix, const QString &name, NameRule rule = NameRule::Posix);

// `name` shortened to at most `maxBytes` UTF-8 bytes: the stem is cut at a
// character boundary and the extension (from the last ".") kept when it is
// not itself too long.
QString FitName(const QString &name, int maxBytes = kMaxTargetNameBytes);

// The rule of the file system that holds the open folder `fd`: told by its
// statfs type, and for a file system in user space by its mount type in
// /proc/self/mountinfo. Posix when neither says otherwise.
NameRule NameRuleOfFolder(int fd);
// The rule of a mount type as mountinfo names it ("vfat", "fuseblk", "ext4").
NameRule NameRuleOfMountType(const QString &type);
