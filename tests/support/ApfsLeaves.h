// Shared by the APFS reader tests: small file-system tree leaves built
// byte by byte, the reader's listing as text lines, and the same listing as
// fls and istat read the public container (tests/fixtures/make_apfs.sh).
#pragma once

#include "ProgramOutput.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

// A non-root leaf of 4096 bytes, records appended in the order given.
class Leaf
{
public:
    Leaf() : m_block(4096, 0) {}

    void Add(const QByteArray &key, const QByteArray &value) { m_records.push_back({key, value}); }

    // The block fills from both ends: the table and the keys grow up from offset 56, the values
    // grow down from the last byte. Nothing checks that they stay apart, so 56 + 8 per record +
    // all keys and values must fit in 4096. The first 32 bytes stay zero.
    std::vector<quint8> Bytes()
    {
        const int n = int(m_records.size());
        const int toc = 8 * n;
        WriteLittleEndian16(&m_block[32], 2);
        WriteLittleEndian32(&m_block[36], quint32(n));
        WriteLittleEndian16(&m_block[42], quint16(toc));
        int keyAt = 0, valueEnd = 0;
        for (int i = 0; i < n; ++i) {
            const auto &[key, value] = m_records[size_t(i)];
            // Added before the slot is written, because a value's offset is the distance from the
            // block's end back to its start. Values of 18 and 24 bytes get offsets 18 and 42 and
            // start at 4078 and 4054.
            valueEnd += value.size();
            quint8 *slot = &m_block[size_t(56 + 8 * i)];
            WriteLittleEndian16(slot, quint16(keyAt));
            WriteLittleEndian16(slot + 2, quint16(key.size()));
            WriteLittleEndian16(slot + 4, quint16(valueEnd));
            WriteLittleEndian16(slot + 6, quint16(value.size()));
            // Key offsets count from the end of the table, so adding a record moves the keys but
            // leaves their offsets alone.
            std::copy(key.begin(), key.end(), m_block.begin() + 56 + toc + keyAt);
            std::copy(value.begin(), value.end(), m_block.end() - valueEnd);
            keyAt += key.size();
        }
        return m_block;
    }

private:
    std::vector<quint8> m_block;
    std::vector<std::pair<QByteArray, QByteArray>> m_records;
};

inline QByteArray U64(quint64 v)
{
    QByteArray b(8, 0);
    WriteLittleEndian64(b.data(), v);
    return b;
}

// The type fills the top byte and must come already shifted into its high four bits: Key(0x90, 2)
// is 0x9000000000000002, stored as 02, six zero bytes, 90.
inline QByteArray Key(quint8 type, quint64 oid)
{
    return U64((quint64(type) << 56) | oid);
}

// An inode: name first, then a data stream of `size` when given.
inline QByteArray Inode(quint64 parent, quint64 privateId, quint16 mode, const QByteArray &name, qint64 size = -1,
                 quint32 children = 0, quint16 compression = 0, quint64 uncompressed = 0)
{
    QByteArray v(92, 0);
    WriteLittleEndian64(v.data(), parent);
    WriteLittleEndian64(v.data() + 8, privateId);
    // Times are nanoseconds since 1970. Modification is set 100 seconds after creation, so that
    // swapping the two would show.
    WriteLittleEndian64(v.data() + 16, 1600000000ull * 1000000000ull);
    WriteLittleEndian64(v.data() + 24, 1600000100ull * 1000000000ull);
    WriteLittleEndian16(v.data() + 50, compression);
    WriteLittleEndian32(v.data() + 56, children);
    WriteLittleEndian16(v.data() + 80, mode);
    WriteLittleEndian64(v.data() + 84, uncompressed);
    const QByteArray stored = name + '\0';
    // A size of 0 still writes a data stream; only a negative size leaves it out.
    const int fields = size >= 0 ? 2 : 1;
    QByteArray x(4 + 4 * fields, 0);
    WriteLittleEndian16(x.data(), quint16(fields));
    x[4] = 4;
    WriteLittleEndian16(x.data() + 6, quint16(stored.size()));
    if (size >= 0) {
        x[8] = 8;
        WriteLittleEndian16(x.data() + 10, 40);
    }
    QByteArray data = stored;
    // Pads the name to 8 bytes so that the stream after it starts aligned. "a.txt" with its NUL is
    // 6 bytes and gets 2 more; the outer % 8 keeps an 8-byte name from getting 8 extra.
    data.append(QByteArray((8 - stored.size() % 8) % 8, 0));
    if (size >= 0)
        data += U64(quint64(size)) + QByteArray(32, 0);
    // This total counts the padding, while the name's own size field does not: 48 against 6 for
    // "a.txt" with a stream.
    WriteLittleEndian16(x.data() + 2, quint16(data.size()));
    return v + x + data;
}

inline QByteArray DirKey(quint64 parent, const QByteArray &name)
{
    QByteArray k = Key(0x90, parent);
    QByteArray len(4, 0);
    // The length counts the closing NUL. The hash that shares this word in hashed keys stays zero,
    // as long as the length is below 1024.
    WriteLittleEndian32(len.data(), quint32(name.size() + 1));
    return k + len + name + '\0';
}

inline QByteArray DirValue(quint64 fileId, quint16 type)
{
    QByteArray v = U64(fileId) + U64(0) + QByteArray(2, 0);
    WriteLittleEndian16(v.data() + 16, type);
    return v;
}

inline QByteArray ExtentKey(quint64 oid, quint64 logical) { return Key(0x80, oid) + U64(logical); }
// The length is in bytes, the position in blocks.
inline QByteArray ExtentValue(quint64 length, quint64 block) { return U64(length) + U64(block) + U64(0); }

inline QByteArray StreamXattr(quint64 stream)
{
    QByteArray v(4, 0);
    WriteLittleEndian16(v.data(), 1);
    // 48 is the stream id's 8 bytes plus the 40 zero bytes after it; the two must change together.
    WriteLittleEndian16(v.data() + 2, 48);
    return v + U64(stream) + QByteArray(40, 0);
}

// In octal 100644, 40755 and 120755.
constexpr quint16 kFileMode = 0x81A4, kFolderMode = 0x41ED, kLinkMode = 0xA1ED;

// One listed entry as a line: path (from the root), kind, size, mtime, crtime.
inline QStringList Listing()
{
    // Filled in a pass of its own, since a parent may come later in the list than its children.
    QHash<quint32, const FoundEntry *> byId;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->fsKind == FsApfs && !((e->attributes & kAttrFolder) && e->typeState))
            byId.insert(e->id, e);
    QStringList lines;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        // The File Type view's folders are not part of the tree.
        if (e->fsKind != FsApfs || e->id == 2 || ((e->attributes & kAttrFolder) && e->typeState))
            continue;
        QString path = QString::fromUtf16(e->name);
        quint32 parent = e->parentId;
        // Climbs to the root folder, id 2; the guard ends the walk if the parents form a loop.
        for (int guard = 0; parent != 2 && guard < 64; ++guard) {
            const FoundEntry *p = byId.value(parent);
            if (!p) {
                // An unknown parent stays visible, as in "?17/a.txt", instead of the entry being
                // dropped.
                path = QStringLiteral("?%1/").arg(parent) + path;
                break;
            }
            path = QString::fromUtf16(p->name) + '/' + path;
            parent = p->parentId;
        }
        const bool folder = e->attributes & kAttrFolder;
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(folder ? 'd' : 'r')
                     .arg(path)
                     .arg(e->size)
                     .arg(e->modifiedTimeLow)
                     .arg(e->createdTimeLow);
    }
    // Sorted like the oracle's lines, so the order of the found list does not matter.
    lines.sort();
    return lines;
}

inline quint32 IstatTime(const QString &text, const QString &label)
{
    const QRegularExpression re(label + QStringLiteral(":\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
    QDateTime t = QDateTime::fromString(re.match(text).captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Relabels the clock reading without shifting it, so istat has to print UTC. "2020-09-13
    // 12:26:40" becomes 1600000000.
    t.setTimeSpec(Qt::UTC);
    return quint32(t.toSecsSinceEpoch());
}

// The oracles' listing of apfs.raw in `dir`: fls for the tree, istat for
// sizes and times; empty files are left out, as the reader lists none.
inline QStringList ApfsOracleListing(const QTemporaryDir &dir)
{
    QFile fls(dir.filePath(QStringLiteral("fls.txt")));
    if (!fls.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Matches rows such as "r/r 17:", a tab and "docs/a.txt"; a deleted entry's row has a star
    // before the number and does not match.
    const QRegularExpression row(QStringLiteral("^(\\w)/\\w (\\d+):\\t(.*)$"));
    for (const QString &line : QString::fromUtf8(fls.readAll()).split('\n')) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch() || m.captured(1) == QLatin1String("l"))
            continue;
        const QString stat = RunProgram(QStringLiteral("istat"),
                                        {QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"),
                                         QStringLiteral("107"), dir.filePath(QStringLiteral("apfs.raw")),
                                         m.captured(2)});
        const bool folder = m.captured(1) == QLatin1String("d");
        // Folders count as 0 here, so a match needs Listing() to show 0 for them too. A file
        // without a Size line also gives 0.
        const quint64 size = folder ? 0 : QRegularExpression(QStringLiteral("\\nSize:\\s+(\\d+)")).match(stat).captured(1).toULongLong();
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(folder ? 'd' : 'r')
                     .arg(m.captured(3))
                     .arg(size)
                     .arg(IstatTime(stat, QStringLiteral("Content Modified")))
                     .arg(IstatTime(stat, QStringLiteral("Created")));
    }
    lines.sort();
    return lines;
}
