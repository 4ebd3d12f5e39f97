/*
 * Turns names found on a source into names the destination can store, and picks the rule set from
 * the destination's file system. SafeName replaces characters, then handles reserved names, then
 * fits the length and mends the end; that order matters because each step can change what the next
 * one sees. PrefixedName repeats only the last two steps. Where the file system cannot be
 * determined, the Posix rule applies.
 */
#include "platform/TargetNames.h"

#include <QFile>
#include <QList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace {

// statfs types (linux/magic.h and the file systems' own headers).
constexpr quint32 kMsdosMagic = 0x4d44;
constexpr quint32 kExfatMagic = 0x2011BAB0;
constexpr quint32 kNtfsMagic = 0x5346544e; // ntfs and ntfs3
constexpr quint32 kCifsMagic = 0xFF534D42;
constexpr quint32 kSmb2Magic = 0xFE534D42;
constexpr quint32 kSmbMagic = 0x517B;
constexpr quint32 kFuseMagic = 0x65735546;

constexpr char16_t kWindowsForbidden[] = u"\\/:*?\"<>|";

// Limits are counted in encoded bytes, not QString units: "é" is one unit but two bytes.
int Utf8Bytes(const QString &s)
{
    return s.toUtf8().size();
}

// Cuts `s` to at most `maxBytes` UTF-8 bytes without splitting a surrogate pair.
QString CutToBytes(const QString &s, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < s.size()) {
        // A pair is measured and kept as a whole; half of one has no UTF-8 form of its own. With a
        // limit of 2, "aé" stops after "a", since 1 + 2 exceeds it.
        const bool pair = s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        const int n = Utf8Bytes(s.mid(i, units));
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        i += units;
    }
    return s.left(i);
}

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, whatever the case.
bool IsDeviceName(const QString &stem)
{
    const QString s = stem.toUpper();
    if (s == QLatin1String("CON") || s == QLatin1String("PRN") || s == QLatin1String("AUX")
        || s == QLatin1String("NUL"))
        return true;
    // COM7 matches, COM0 and COM10 do not.
    return s.size() == 4 && (s.startsWith(QLatin1String("COM")) || s.startsWith(QLatin1String("LPT")))
        && s.at(3) >= QLatin1Char('1') && s.at(3) <= QLatin1Char('9');
}

// What a Windows file system cannot end a name with: a dot or a space.
QString FixEnd(QString name, NameRule rule)
{
    // Changing the last character is enough: in "a.." the first dot no longer ends the name.
    if (rule == NameRule::Windows && !name.isEmpty()
        && (name.back() == QLatin1Char('.') || name.back() == QLatin1Char(' ')))
        name.back() = QChar(kNameReplacement);
    return name;
}

} // namespace

bool IsReplacedCharacter(char16_t c, NameRule rule)
{
    if (c == u'/' || c == 0xFFFD)
        return true;
    if (rule != NameRule::Windows)
        return false;
    if (c < 0x20)
        return true;
    // The array includes the literal's closing NUL, which is skipped so that it does not count as
    // a forbidden character.
    for (const char16_t r : kWindowsForbidden)
        if (r != 0 && r == c)
            return true;
    return false;
}

QString FitName(const QString &name, int maxBytes)
{
    if (Utf8Bytes(name) <= maxBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place, as in ".profile", starts the name and not an extension.
    if (dot > 0) {
        const QString extension = name.mid(dot);
        const int extensionBytes = Utf8Bytes(extension);
        // Keep the extension when a stem of at least one character remains.
        if (extensionBytes + 4 <= maxBytes) {
            // The 4 above is the longest UTF-8 form of one character, so the stem has room for at
            // least one. With a limit of 255, ".jpeg" takes 5 bytes and leaves 250 for the stem.
            const QString stem = CutToBytes(name.left(dot), maxBytes - extensionBytes);
            if (!stem.isEmpty())
                return stem + extension;
        }
    }
    return CutToBytes(name, maxBytes);
}

QString SafeName(const QString &input, quint32 id, NameRule rule)
{
    QString name = input;
    const int nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    // This counts UTF-16 units and may split a surrogate pair at the end; the loop below then
    // replaces the lone half. The limit in bytes is applied later by FitName.
    name.truncate(255);
    QString out;
    out.reserve(name.size() + 1);
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
            continue;
        }
        out += c.isSurrogate() || IsReplacedCharacter(c.unicode(), rule) ? QChar(kNameReplacement) : c;
    }
    if (out.isEmpty())
        return QStringLiteral("Unnamed-%1").arg(id);
    // These two name the folder itself and its parent; each dot is replaced, so the length stays.
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.fill(QChar(kNameReplacement));
    if (rule == NameRule::Windows) {
        // The first dot counts, not the last: "con.tar.gz" has the stem "con" and is changed.
        // Spaces before the dot are ignored for the comparison, so "CON .txt" is caught as well,
        // and the replacement goes in just before the dot.
        int stemEnd = out.indexOf(QLatin1Char('.'));
        if (stemEnd < 0)
            stemEnd = out.size();
        int trimmed = stemEnd;
        while (trimmed > 0 && out.at(trimmed - 1) == QLatin1Char(' '))
            --trimmed;
        if (IsDeviceName(out.left(trimmed)))
            out.insert(stemEnd, QChar(kNameReplacement));
    }
    // A cut ends inside the stem or keeps the extension, so one pass over
    // the end suffices for the result to clean to itself.
    return FixEnd(FitName(out), rule);
}

QString SafeName(const char16_t *name, quint32 id, NameRule rule)
{
    if (!name)
        return SafeName(QString(), id, rule);
    int n = 0;
    // Reading stops at 255 units, so a full name field without a closing NUL is not overrun.
    while (n < 255 && name[n] != 0)
        ++n;
    return SafeName(QString::fromUtf16(name, n), id, rule);
}

QString PrefixedName(const QString &prefix, const QString &name, NameRule rule)
{
    // The parts are joined as they come: forbidden characters must have been replaced before.
    return FixEnd(FitName(prefix + name), rule);
}

NameRule NameRuleOfMountType(const QString &type)
{
    static const QList<QString> windows = {
        QStringLiteral("vfat"),         QStringLiteral("msdos"),      QStringLiteral("exfat"),
        QStringLiteral("ntfs"),         QStringLiteral("ntfs3"),      QStringLiteral("fuseblk"),
        QStringLiteral("fuse.ntfs-3g"), QStringLiteral("fuse.exfat"), QStringLiteral("fuse.lowntfs-3g"),
        QStringLiteral("cifs"),         QStringLiteral("smb3"),       QStringLiteral("smbfs"),
    };
    // ntfs-3g and exfat-fuse with a subtype show as "fuseblk.<subtype>".
    return windows.contains(type) || type.startsWith(QLatin1String("fuseblk.")) ? NameRule::Windows
                                                                              : NameRule::Posix;
}

NameRule NameRuleOfFolder(int fd)
{
    struct statfs fs;
    if (fd < 0 || ::fstatfs(fd, &fs) != 0)
        return NameRule::Posix;
    // The cast drops sign extension where f_type is a signed 32-bit value; constants with the top
    // bit set would not match otherwise.
    switch (quint32(fs.f_type)) {
    case kMsdosMagic:
    case kExfatMagic:
    case kNtfsMagic:
    case kCifsMagic:
    case kSmb2Magic:
    case kSmbMagic:
        return NameRule::Windows;
    // FUSE serves many file systems under one number, so only the mount's type name can tell them
    // apart.
    case kFuseMagic:
        break;
    default:
        return NameRule::Posix;
    }
    // A file system in user space: its mount line, found by device number.
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return NameRule::Posix;
    // Built as "major:minor", the form of the third mountinfo field, for example "8:17".
    const QByteArray device = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return NameRule::Posix;
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const int dash = f.indexOf("-");
        if (f.size() < 3 || dash < 0 || dash + 1 >= f.size() || f[2] != device)
            continue;
        // The type follows the "-" directly. The first line with this device decides, as mounts of
        // one file system share its type.
        return NameRuleOfMountType(QString::fromUtf8(f[dash + 1]));
    }
    return NameRule::Posix;
}
