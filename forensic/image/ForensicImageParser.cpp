#include "forensic/image/ForensicImageParser.h"

#include "core/GlobalApp.h"
#include "core/ZlibInflate.h"
#include "disk/SectorEngines.h"
#include "platform/FileBytesAt.h"
#include "platform/RawDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr quint64 kSector = 512;
constexpr int kEwfHeaderBytes = 13;
constexpr int kDescriptorBytes = 76;
constexpr int kTableHeaderBytes = 24;
// The largest chunk opened: 32768 sectors of 4096 bytes.
constexpr quint64 kMaxChunkBytes = 32768ull * 4096;
// Decoded chunks kept, at most this many bytes in all.
constexpr quint64 kCacheBytes = 8ull * 1024 * 1024;
constexpr int kMaxCachedChunks = 8;
// A walk longer than this can only be a damaged chain.
constexpr int kMaxSections = 1 << 20;

quint32 Le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint64 Le64(const uchar *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

QString CleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// count x size in bytes, held below 2^62.
qint64 SaturatedBytes(quint64 count, quint64 size)
{
    constexpr quint64 cap = quint64(1) << 62;
    return qint64(size && count > cap / size ? cap : qMin(count * size, cap));
}

QString SectionType(const uchar *descriptor)
{
    const char *text = reinterpret_cast<const char *>(descriptor);
    return QString::fromLatin1(text, int(qstrnlen(text, 16)));
}

} // namespace

struct ForensicImageParser::Member {
    QString path; // empty: a member the set lacks
    platform::RawDevice file;
    qint64 size = 0;
    qint64 start = 0; // raw images: the member's first byte in the image
    quint32 number = 0;
};

struct ForensicImageParser::ChunkTable {
    int member = 0;
    qint64 base = 0;    // entries are offsets from here
    qint64 dataEnd = 0; // where the last chunk's data end
    quint64 firstChunk = 0;
    std::vector<quint32> entries;
};

struct ForensicImageParser::CachedChunk {
    quint64 chunk = 0;
    quint64 used = 0; // 0: empty
    QByteArray data;
};

ForensicImageParser::ForensicImageParser(QObject *parent) : QObject(parent)
{
    Reset();
}

ForensicImageParser::~ForensicImageParser() = default;

void ForensicImageParser::Reset()
{
    ImageType = ForensicImageNone;
    SegmentFiles.clear();
    m_members.clear();
    m_tables.clear();
    m_names.clear();
    m_cache.clear();
    m_geometry = EwfGeometry();
    m_s01 = false;
}

void ForensicImageParser::FreeReadTables()
{
    QMutexLocker lock(&m_readLock);
    m_members.clear();
    m_tables.clear();
    m_cache.clear();
    m_names.clear();
}

void ForensicImageParser::SetImage(int type, const QString &path)
{
    ImageType = type;
    ImagePath = path;
}

bool ForensicImageParser::IsSectorImageType() const
{
    switch (ImageType) {
    case ForensicImageEwf:
    case ForensicImageSplitRaw:
    case ForensicImageAff:
    case ForensicImageRawImg:
    case ForensicImageRawBin:
    case ForensicImageEwf2:
        return true;
    default:
        return false;
    }
}

bool ForensicImageParser::NamesLoadedImage(const QString &path) const
{
    if (m_members.empty() || path.isEmpty())
        return false;
    return m_names.contains(path) || m_names.contains(CleanAbsolute(path));
}

QStringList ForensicImageParser::Members() const
{
    QStringList list;
    for (const auto &m : m_members)
        list << m->path;
    return list;
}

bool ForensicImageParser::StopRequested() const
{
    return gApp.ScanStopRequested.load() != 0;
}

qint64 ForensicImageParser::GetFileSize(const QString &path)
{
    return qMax<qint64>(platform::FileSizeAt(path), 0);
}

QStringList ForensicImageParser::ListSegmentFiles(const QString &path)
{
    const QFileInfo chosen(path);
    const QString stem = chosen.fileName().section(QLatin1Char('.'), 0, -2);
    QDir folder = chosen.absoluteDir();
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList list;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!name.contains(QLatin1Char('.')))
            continue;
        if (name.section(QLatin1Char('.'), 0, -2).compare(stem, Qt::CaseInsensitive) == 0)
            list << QDir::cleanPath(entry.absoluteFilePath());
    }
    return list;
}

quint32 ForensicImageParser::SegmentNumberFromExtension(const QString &path, char series)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    const QByteArray ext = name.mid(dot + 1).toUpper().toLatin1();
    const char letter = char(series & ~0x20);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (ext.size() == 3 && ext[0] == letter && digit(ext[1]) && digit(ext[2])) {
        const quint32 value = quint32(ext[1] - '0') * 10 + quint32(ext[2] - '0');
        return value >= 1 ? value : 0;
    }
    if (ext.size() > 3 && ext[0] == letter && digit(ext[1])) {
        bool ok = false;
        const quint32 value = ext.mid(1).toUInt(&ok);
        return ok ? value : 0;
    }
    if (ext.size() == 3 && upper(ext[0]) && upper(ext[1]) && upper(ext[2])) {
        if (ext[0] >= letter)
            return quint32(ext[0] - letter) * 676 + quint32(ext[1] - 'A') * 26 + quint32(ext[2] - 'A') + 100;
        std::fprintf(stderr, "Error: Extension must be in range %cAA to ZZZ, %c01 to %c99, or %c followed by numbers.\n",
                     letter, letter, letter, letter);
    }
    return 0;
}

bool ForensicImageParser::HasSmartSignature(const QString &path, quint64 sectionOffset, quint64 sectionSize)
{
    const quint64 at = sectionSize < 9 ? sectionOffset : sectionOffset + sectionSize - 9;
    char text[5] = {};
    return platform::ReadFileBytesAt(path, at, text, 5) == 5 && std::memcmp(text, "SMART", 5) == 0;
}

// --- Opening ---------------------------------------------------------------------------------

void ForensicImageParser::OpenImage()
{
    FreeReadTables();
    m_geometry = EwfGeometry();
    m_s01 = false;
    m_refused = false;
    m_failedReads = 0;
    MediaSize = 0;
    OpenedChunkBytes = 0;
    switch (ImageType) {
    case ForensicImageEwf:
        OpenEwf();
        break;
    case ForensicImageSplitRaw:
    case ForensicImageRawImg:
    case ForensicImageRawBin:
        OpenRaw();
        break;
    default:
        break;
    }
    m_names.clear();
    if (!m_members.empty()) {
        m_names.insert(CleanAbsolute(ImagePath));
        m_names.insert(ImagePath);
        for (const auto &m : m_members)
            if (!m->path.isEmpty())
                m_names.insert(m->path);
    }
    SegmentFiles.clear();
}

void ForensicImageParser::OpenRaw()
{
    SegmentFiles.clear();
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    const QString token = ImageType == ForensicImageRawImg ? QStringLiteral("IMG") : QStringLiteral("BIN");
    uint listed = 0;
    for (const QString &file : ListSegmentFiles(ImagePath)) {
        const QString ext = QFileInfo(file).fileName().section(QLatin1Char('.'), -1);
        if (ImageType == ForensicImageSplitRaw) {
            if (!digitsOnly.match(ext).hasMatch())
                continue;
            bool ok = false;
            const uint number = ext.toUInt(&ok);
            if (ok)
                SegmentFiles.insert(number, file);
        } else if (ext.contains(token, Qt::CaseInsensitive)) {
            SegmentFiles.insert(++listed, file);
        }
    }
    if (SegmentFiles.isEmpty())
        return;
    // Numbering starts at 1 (at 0 when a ".000" is there); a number the
    // folder lacks stands for a fragment of the first one's size whose
    // bytes cannot be read.
    const uint first = SegmentFiles.firstKey() == 0 ? 0 : 1;
    const qint64 usualSize = GetFileSize(SegmentFiles.first());
    qint64 start = 0;
    for (uint number = first; number <= SegmentFiles.lastKey(); ++number) {
        auto member = std::make_unique<Member>();
        member->number = number;
        member->start = start;
        const auto found = SegmentFiles.constFind(number);
        if (found != SegmentFiles.constEnd()) {
            member->path = found.value();
            member->file = platform::RawDevice::Open(member->path);
            member->size = member->file.IsOpen() ? qMax<qint64>(member->file.Size(), 0) : 0;
            if (!member->file.IsOpen())
                member->path.clear();
        } else {
            member->size = usualSize;
        }
        start += member->size;
        m_members.push_back(std::move(member));
        // Numbers far beyond the files there ("case.999999") stand for no
        // fragments worth placing.
        if (number == 0xFFFFFFFFu || m_members.size() > size_t(SegmentFiles.size()) + 4096)
            break;
    }
    MediaSize = start;
}

void ForensicImageParser::OpenEwf()
{
    SegmentFiles.clear();
    uchar head[kDescriptorBytes] = {};
    if (platform::ReadFileBytesAt(ImagePath, 0, head, kDescriptorBytes) < kEwfHeaderBytes
        || std::memcmp(head, "EVF", 3) != 0 || std::memcmp(head, "EVF2", 4) == 0)
        return;
    const quint32 chosenNumber = quint32(head[9]) | quint32(head[10]) << 8;
    const qint64 size = GetFileSize(ImagePath);
    uchar last[kDescriptorBytes] = {};
    if (size < kEwfHeaderBytes + kDescriptorBytes
        || platform::ReadFileBytesAt(ImagePath, quint64(size - kDescriptorBytes), last, kDescriptorBytes)
               != kDescriptorBytes)
        return;
    const QString lastType = SectionType(last);
    if (lastType == QLatin1String("done") && chosenNumber == 1) {
        SegmentFiles.insert(1, CleanAbsolute(ImagePath));
    } else if ((lastType == QLatin1String("done") && chosenNumber > 1) || lastType == QLatin1String("next")) {
        for (const QString &candidate : ListSegmentFiles(ImagePath)) {
            uchar header[kEwfHeaderBytes] = {};
            if (platform::ReadFileBytesAt(candidate, 0, header, kEwfHeaderBytes) != kEwfHeaderBytes
                || std::memcmp(header, "EVF", 3) != 0 || std::memcmp(header, "EVF2", 4) == 0)
                continue;
            SegmentFiles.insert(quint32(header[9]) | quint32(header[10]) << 8, candidate);
        }
    }
    if (SegmentFiles.isEmpty())
        return;
    emit SetMaxProgress(100);
    OpenedChunkBytes = 0;
    // Segments from 1 on; chunks after a missing segment cannot be placed.
    quint64 nextChunk = 0;
    bool placing = true;
    for (uint number = 1; number <= SegmentFiles.lastKey() && number != 0; ++number) {
        auto member = std::make_unique<Member>();
        member->number = number;
        const auto found = SegmentFiles.constFind(number);
        if (found != SegmentFiles.constEnd()) {
            member->file = platform::RawDevice::Open(found.value());
            if (member->file.IsOpen()) {
                member->path = found.value();
                member->size = qMax<qint64>(member->file.Size(), 0);
            }
        }
        m_members.push_back(std::move(member));
        if (m_members.back()->path.isEmpty())
            placing = false;
        else if (placing)
            placing = WalkEwfSegment(int(m_members.size() - 1), nextChunk);
        if (m_refused) {
            m_members.clear();
            m_tables.clear();
            return;
        }
        if (number == 0xFFFFu)
            break;
    }
    if (m_geometry.declared) {
        MediaSize = SaturatedBytes(m_geometry.sectorCount, m_geometry.bytesPerSector);
    } else {
        MediaSize = SaturatedBytes(nextChunk, m_geometry.ChunkBytes());
    }
    const quint64 chunkBytes = m_geometry.ChunkBytes();
    const int cached = int(qBound<quint64>(1, kCacheBytes / chunkBytes, kMaxCachedChunks));
    m_cache.assign(size_t(cached), CachedChunk());
}

bool ForensicImageParser::WalkEwfSegment(int memberIndex, quint64 &nextChunk)
{
    Member &member = *m_members[size_t(memberIndex)];
    if (StopRequested())
        return false;
    bool ended = false;
    const qint64 fileSize = member.size;
    qint64 position = kEwfHeaderBytes;
    qint64 sectorsOffset = -1, sectorsEnd = -1;
    for (int walked = 0; walked < kMaxSections && position + kDescriptorBytes <= fileSize; ++walked) {
        uchar d[kDescriptorBytes + kTableHeaderBytes] = {};
        if (member.file.ReadAt(position, d, kDescriptorBytes) != kDescriptorBytes)
            break;
        const QString type = SectionType(d);
        const quint64 next = Le64(d + 16);
        const quint64 sectionSize = Le64(d + 24);
        const qint64 sectionEnd = sectionSize >= quint64(kDescriptorBytes) && sectionSize <= quint64(fileSize - position)
                                      ? position + qint64(sectionSize)
                                      : (next > quint64(position) && next <= quint64(fileSize) ? qint64(next) : fileSize);
        if (type == QLatin1String("next") || type == QLatin1String("done")) {
            ended = true;
            break;
        }
        if (type == QLatin1String("volume") || type == QLatin1String("disk")) {
            if (sectionSize >= 1 && HasSmartSignature(member.path, quint64(position), sectionSize))
                m_s01 = true;
            uchar v[24] = {};
            if (!m_geometry.declared && sectionEnd - position >= kDescriptorBytes + 24
                && member.file.ReadAt(position + kDescriptorBytes, v, 24) == 24) {
                const quint32 perChunk = Le32(v + 8), perSector = Le32(v + 12);
                // The S01 volume section keeps a 32-bit sector count.
                const quint64 sectors = m_s01 ? Le32(v + 16) : Le64(v + 16);
                if (perChunk == 0 || perSector == 0 || quint64(perChunk) * perSector > kMaxChunkBytes) {
                    std::fprintf(stderr, "# EWF image %s: chunks of %u sectors of %u bytes are not read\n",
                                 qPrintable(member.path), perChunk, perSector);
                    m_refused = true;
                    return false;
                }
                m_geometry.declared = true;
                m_geometry.chunkCount = Le32(v + 4);
                m_geometry.sectorsPerChunk = perChunk;
                m_geometry.bytesPerSector = perSector;
                m_geometry.sectorCount = sectors;
                MediaSize = SaturatedBytes(sectors, perSector);
            }
        } else if (type == QLatin1String("sectors")) {
            sectorsOffset = position;
            sectorsEnd = sectionEnd;
        } else if (type == QLatin1String("table")) {
            if (member.file.ReadAt(position + kDescriptorBytes, d + kDescriptorBytes, kTableHeaderBytes)
                == kTableHeaderBytes) {
                quint64 count = Le32(d + kDescriptorBytes);
                const quint64 headerBase = Le64(d + kDescriptorBytes + 8);
                const qint64 entriesAt = position + kDescriptorBytes + kTableHeaderBytes;
                const quint64 fits = sectionEnd > entriesAt ? quint64(sectionEnd - entriesAt) / 4 : 0;
                count = qMin(count, fits);
                ChunkTable table;
                table.member = memberIndex;
                table.firstChunk = nextChunk;
                table.entries.resize(size_t(count));
                if (count && member.file.ReadAt(entriesAt, table.entries.data(), qint64(count * 4)) != qint64(count * 4))
                    table.entries.clear();
                for (quint32 &e : table.entries)
                    e = Le32(reinterpret_cast<const uchar *>(&e));
                if (!table.entries.empty()) {
                    const quint64 first = table.entries.front() & 0x7FFFFFFFu;
                    // Where offsets count from: the file's start (S01 and the
                    // older EnCase formats), the base the table header names,
                    // or the "sectors" section before it.
                    if (m_s01)
                        table.base = 0;
                    else if (headerBase != 0 && headerBase < quint64(fileSize))
                        table.base = qint64(headerBase);
                    else if (sectorsOffset >= 0 && qMax<quint64>(first, kDescriptorBytes) < quint64(sectorsOffset))
                        table.base = first >= 1 && first <= quint64(kDescriptorBytes) ? sectorsOffset
                                                                                        : sectorsOffset + kDescriptorBytes;
                    // A table with no "sectors" section before it holds its chunks itself.
                    table.dataEnd = !m_s01 && sectorsOffset >= 0 ? sectorsEnd : sectionEnd;
                    nextChunk += table.entries.size();
                    OpenedChunkBytes += qint64(table.entries.size() * m_geometry.ChunkBytes());
                    m_tables.push_back(std::move(table));
                    emit SetProgress(MediaSize > 0 ? (unsigned long)(qMin<qint64>(OpenedChunkBytes * 100 / MediaSize, 100))
                                                   : 0ul);
                }
            }
        }
        // Any other section (headers, table2, digest, hash, xheader ...) is passed over.
        if (StopRequested())
            break;
        if (next <= quint64(position) || next > quint64(fileSize))
            break;
        position = qint64(next);
    }
    return ended;
}

// --- Reading ---------------------------------------------------------------------------------

bool ForensicImageParser::ReadSectors(const QString &path, quint64 firstSector, void *buffer, quint32 bytes)
{
    if (!buffer && bytes)
        return false;
    char *out = static_cast<char *>(buffer);
    if (firstSector > (quint64(1) << 54)) {
        std::memset(out, 0, bytes);
        return true;
    }
    const quint64 byte = firstSector * kSector;
    bool ok = false;
    switch (ImageType) {
    case ForensicImageEwf: {
        QMutexLocker lock(&m_readLock);
        ok = ReadEwf(byte, out, bytes);
        break;
    }
    case ForensicImageSplitRaw:
    case ForensicImageRawImg:
    case ForensicImageRawBin:
        ok = ReadRaw(path, byte, out, bytes);
        break;
    default:
        std::memset(out, 0, bytes);
        return false;
    }
    if (!ok)
        ++m_failedReads;
    return ok;
}

bool ForensicImageParser::ReadRaw(const QString &path, quint64 byte, char *out, quint32 bytes)
{
    if (m_members.empty()) {
        std::memset(out, 0, bytes);
        return false;
    }
    if (m_members.size() == 1) {
        const Member &only = *m_members.front();
        // One fragment: the file the caller names; short of the image's
        // size a short read is a failure, past it zeros.
        const bool own = !only.path.isEmpty() && (path == only.path || CleanAbsolute(path) == only.path);
        qint64 got = own ? only.file.ReadAt(qint64(byte), out, bytes) : platform::ReadFileBytesAt(path, byte, out, bytes);
        const bool opened = got >= 0;
        got = qMax<qint64>(got, 0);
        std::memset(out + got, 0, bytes - quint32(got));
        const quint64 wanted = byte >= quint64(MediaSize) ? 0 : qMin<quint64>(bytes, quint64(MediaSize) - byte);
        return opened && (!own || quint64(got) >= wanted);
    }
    bool ok = true;
    quint32 done = 0;
    auto it = std::upper_bound(m_members.begin(), m_members.end(), byte,
                               [](quint64 b, const std::unique_ptr<Member> &m) { return b < quint64(m->start); });
    if (it != m_members.begin())
        --it;
    while (done < bytes) {
        const quint64 at = byte + done;
        if (it == m_members.end() || at >= quint64(MediaSize)) {
            std::memset(out + done, 0, bytes - done); // past the image's end
            break;
        }
        const Member &m = **it;
        const quint64 inside = at - quint64(m.start);
        if (inside >= quint64(m.size)) {
            ++it;
            continue;
        }
        const quint32 take = quint32(qMin<quint64>(bytes - done, quint64(m.size) - inside));
        qint64 got = m.path.isEmpty() ? -1 : m.file.ReadAt(qint64(inside), out + done, take);
        if (got != qint64(take)) {
            got = qMax<qint64>(got, 0);
            std::memset(out + done + got, 0, take - quint32(got));
            ok = false;
        }
        done += take;
        ++it;
    }
    return ok;
}

bool ForensicImageParser::ReadEwf(quint64 byte, char *out, quint32 bytes)
{
    if (m_members.empty() || m_cache.empty() || m_tables.empty()) {
        std::memset(out, 0, bytes);
        return false;
    }
    const quint64 chunkBytes = m_geometry.ChunkBytes();
    bool ok = true;
    quint32 done = 0;
    while (done < bytes) {
        const quint64 at = byte + done;
        if (at >= quint64(MediaSize)) {
            std::memset(out + done, 0, bytes - done);
            break;
        }
        const quint64 chunk = at / chunkBytes, inside = at % chunkBytes;
        const quint32 take =
            quint32(qMin<quint64>(qMin<quint64>(bytes - done, chunkBytes - inside), quint64(MediaSize) - at));
        const QByteArray *data = EwfChunk(chunk);
        if (data && quint64(data->size()) >= inside + take) {
            std::memcpy(out + done, data->constData() + inside, take);
        } else {
            std::memset(out + done, 0, take);
            ok = false;
        }
        done += take;
    }
    return ok;
}

const QByteArray *ForensicImageParser::EwfChunk(quint64 chunk)
{
    CachedChunk *oldest = &m_cache.front();
    for (CachedChunk &c : m_cache) {
        if (c.used && c.chunk == chunk) {
            c.used = ++m_cacheClock;
            return &c.data;
        }
        if (c.used < oldest->used)
            oldest = &c;
    }
    oldest->used = 0;
    if (!DecodeChunk(chunk, oldest->data))
        return nullptr;
    oldest->chunk = chunk;
    oldest->used = ++m_cacheClock;
    return &oldest->data;
}

bool ForensicImageParser::DecodeChunk(quint64 chunk, QByteArray &into)
{
    auto table = std::upper_bound(m_tables.begin(), m_tables.end(), chunk,
                                  [](quint64 c, const ChunkTable &t) { return c < t.firstChunk; });
    if (table == m_tables.begin())
        return false;
    --table;
    const quint64 index = chunk - table->firstChunk;
    if (index >= table->entries.size())
        return false;
    const Member &member = *m_members[size_t(table->member)];
    const quint64 chunkBytes = m_geometry.ChunkBytes();
    const quint64 expected = qMin<quint64>(chunkBytes, quint64(MediaSize) - chunk * chunkBytes);
    into.reserve(int(chunkBytes + 4)); // kept: no allocation per chunk
    const quint32 entry = table->entries[size_t(index)];
    const qint64 offset = table->base + qint64(entry & 0x7FFFFFFFu);
    if (offset < 0 || offset >= member.size)
        return false;
    if (!(entry & 0x80000000u)) {
        // A stored chunk is followed by the Adler-32 of its bytes.
        into.resize(int(expected + 4));
        if (member.file.ReadAt(offset, into.data(), qint64(expected + 4)) != qint64(expected + 4))
            return false;
        const quint32 sum = Le32(reinterpret_cast<const uchar *>(into.constData()) + expected);
        into.resize(int(expected));
        return ZlibAdler32(into.constData(), size_t(expected)) == sum;
    }
    const qint64 end = index + 1 < table->entries.size()
                           ? table->base + qint64(table->entries[size_t(index + 1)] & 0x7FFFFFFFu)
                           : table->dataEnd;
    const qint64 stored = qMin(end, member.size) - offset;
    if (stored <= 0 || quint64(stored) > chunkBytes + kSector)
        return false;
    QByteArray packed(int(stored), Qt::Uninitialized);
    if (member.file.ReadAt(offset, packed.data(), stored) != stored)
        return false;
    // A chunk gives exactly its size: more or less is damage.
    const ZlibOutcome outcome = ZlibDecompress(packed.constData(), size_t(stored), size_t(expected) + 1, into);
    return outcome == ZlibOutcome::Complete && quint64(into.size()) == expected;
}

// --- The program's parser -------------------------------------------------------------------

namespace {

class ProgramImageSource final : public ForensicImageSource
{
public:
    bool Loaded(const QString &imagePath) const override
    {
        ForensicImageParser &parser = ProgramImageParser();
        return parser.IsSectorImageType() && parser.NamesLoadedImage(imagePath);
    }
    bool Read(const QString &imagePath, qint64 lba, void *buffer, quint32 bytes) override
    {
        return lba >= 0 && ProgramImageParser().ReadSectors(imagePath, quint64(lba), buffer, bytes);
    }
};

} // namespace

ForensicImageParser &ProgramImageParser()
{
    static ForensicImageParser parser;
    return parser;
}

void InstallProgramImageParser()
{
    static ProgramImageSource source;
    SetForensicImageSource(&source);
}

int ForensicImageTypeOfFile(const QString &path)
{
    char head[4] = {};
    if (platform::ReadFileBytesAt(path, 0, head, 4) < 0)
        return ForensicImageUnreadable;
    if (std::memcmp(head, "EVF2", 4) == 0)
        return ForensicImageEwf2;
    if (std::memcmp(head, "EVF", 3) == 0)
        return ForensicImageEwf;
    if (std::memcmp(head, "AFF", 3) == 0)
        return ForensicImageAff;
    const QString name = QFileInfo(path).fileName();
    const QString ext = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1) : QString();
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (digitsOnly.match(ext).hasMatch())
        return ForensicImageSplitRaw;
    if (ext.contains(QLatin1String("img"), Qt::CaseInsensitive))
        return ForensicImageRawImg;
    if (ext.contains(QLatin1String("bin"), Qt::CaseInsensitive))
        return ForensicImageRawBin;
    return ForensicImageUnreadable;
}

bool OpenProgramImage(const QString &path, int type)
{
    ForensicImageParser &parser = ProgramImageParser();
    parser.FreeReadTables();
    parser.Reset();
    parser.SetImage(type < 0 ? ForensicImageTypeOfFile(path) : type, CleanAbsolute(path));
    parser.OpenImage();
    return parser.IsSectorImageType() && parser.NamesLoadedImage(path) && parser.MediaSize > 0;
}
