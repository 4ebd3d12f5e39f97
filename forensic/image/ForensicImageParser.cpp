#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"

#include "core/GlobalApp.h"
#include "core/ZlibInflate.h"
#include "disk/SectorEngines.h"
#include "platform/FileBytesAt.h"
#include "platform/RawDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include <bzlib.h>
#include <lzma.h>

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
// What a segment file's last section says: the set ends here, or goes on.
constexpr int kLastDone = 1, kLastNext = 2;
// How the walk of an EWF segment's section chain ended: at "done" or
// "next", on a section past the file's end, or on one that does not hold.
enum EwfChain { kChainDone, kChainNext, kChainTruncated, kChainBroken };
// Chunks and pages that failed to decode, remembered at most this many.
constexpr int kMaxFailedUnits = 65536;
// Ex01: the file header, a section descriptor, a sector table's header and entry.
constexpr int kEwf2HeaderBytes = 32;
constexpr int kEwf2DescriptorBytes = 64;
constexpr int kEwf2TableHeaderBytes = 32;
constexpr int kEwf2EntryBytes = 16;
enum : quint32 {
    kEwf2DeviceInformation = 1,
    kEwf2CaseData = 2,
    kEwf2SectorTable = 4,
    kEwf2Next = 13,
    kEwf2Done = 15,
};
// The texts of device information and case data are small; more is damage.
constexpr quint64 kEwf2MaxTextBytes = 1 << 20;
// AFF: the file header, a segment's header and trailer, the default page size.
constexpr int kAffHeaderBytes = 8;
constexpr int kAffSegmentHeaderBytes = 16;
constexpr int kAffTrailerBytes = 8;
constexpr quint32 kAffMaxNameBytes = 64;
constexpr quint64 kAffDefaultPageBytes = 16ull * 1024 * 1024;
constexpr quint64 kAffMaxPageBytes = 256ull * 1024 * 1024;

quint32 Le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint64 Le64(const uchar *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}
quint32 Be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// The most a compressed chunk or page of `bytes` bytes may take: what the
// compressors give for data they cannot shrink, and a little more.
quint64 PackedBound(quint64 bytes)
{
    return bytes + bytes / 64 + 1024;
}

// One bzip2 stream that must give exactly `expected` bytes.
bool Bzip2Decompress(const QByteArray &packed, quint64 expected, QByteArray &into)
{
    into.resize(int(expected));
    unsigned int produced = unsigned(expected);
    const int status = BZ2_bzBuffToBuffDecompress(into.data(), &produced, const_cast<char *>(packed.constData()),
                                                  unsigned(packed.size()), 0, 0);
    return status == BZ_OK && produced == expected;
}

// One LZMA stream of the "LZMA alone" form (5 bytes of properties, the
// 64-bit size, then the data), at most `limit` bytes of it.
bool LzmaAloneDecompress(const QByteArray &packed, quint64 limit, QByteArray &into)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, 256ull * 1024 * 1024) != LZMA_OK)
        return false;
    into.resize(int(limit));
    stream.next_in = reinterpret_cast<const uint8_t *>(packed.constData());
    stream.avail_in = size_t(packed.size());
    stream.next_out = reinterpret_cast<uint8_t *>(into.data());
    stream.avail_out = size_t(limit);
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK && stream.avail_out > 0 && stream.avail_in > 0)
        status = lzma_code(&stream, LZMA_RUN);
    if (status == LZMA_OK && stream.avail_in == 0)
        status = lzma_code(&stream, LZMA_FINISH); // a stream without an end marker ends with its input
    const size_t produced = size_t(limit) - stream.avail_out;
    lzma_end(&stream);
    into.resize(int(produced));
    return status == LZMA_STREAM_END || (status == LZMA_OK && stream.avail_in == 0 && produced > 0);
}

// The "key<TAB>key ..." and "value<TAB>value ..." lines after "main" in an
// Ex01 text (UTF-16, little-endian, zlib-compressed or not).
QMap<QString, QString> Ewf2TextValues(const QByteArray &data)
{
    QByteArray text;
    if (ZlibDecompress(data.constData(), size_t(data.size()), kEwf2MaxTextBytes, text) != ZlibOutcome::Complete)
        text = data;
    QString decoded = QString::fromUtf16(reinterpret_cast<const ushort *>(text.constData()), text.size() / 2);
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    const QStringList lines = decoded.split(QLatin1Char('\n'));
    QMap<QString, QString> values;
    for (int i = 0; i + 2 < lines.size(); ++i) {
        if (lines.at(i).trimmed() != QLatin1String("main"))
            continue;
        const QStringList keys = lines.at(i + 1).split(QLatin1Char('\t'));
        const QStringList items = lines.at(i + 2).split(QLatin1Char('\t'));
        for (int k = 0; k < keys.size() && k < items.size(); ++k)
            values.insert(keys.at(k).trimmed(), items.at(k).trimmed());
        break;
    }
    return values;
}

// A number of an Ex01 text, 0 when it is none.
quint64 TextNumber(const QMap<QString, QString> &values, const char *key)
{
    bool ok = false;
    const quint64 n = values.value(QLatin1String(key)).toULongLong(&ok);
    return ok ? n : 0;
}

// One segment of an AFF file, as its header, name and trailer give it.
struct AffSegment {
    QByteArray name;
    quint32 argument = 0;
    qint64 dataAt = 0;
    quint32 dataBytes = 0;
    qint64 next = 0;      // the following segment
    bool trailerOk = true; // false: a trailer whose length is not the segment's
};

// The segment at `at`; false at the file's end and where the segment does
// not hold together (no magic, a name too long, data past the end);
// `pastEnd` says whether it failed for running past the file's end.
bool ReadAffSegment(const platform::RawDevice &file, qint64 fileSize, qint64 at, AffSegment &segment,
                    bool *pastEnd = nullptr)
{
    uchar head[kAffSegmentHeaderBytes + kAffMaxNameBytes] = {};
    if (pastEnd)
        *pastEnd = at + kAffSegmentHeaderBytes > fileSize;
    if (at + kAffSegmentHeaderBytes > fileSize
        || file.ReadAt(at, head, kAffSegmentHeaderBytes) != kAffSegmentHeaderBytes
        || std::memcmp(head, "AFF\0", 4) != 0)
        return false;
    const quint32 nameBytes = Be32(head + 4);
    segment.dataBytes = Be32(head + 8);
    segment.argument = Be32(head + 12);
    if (nameBytes == 0 || nameBytes > kAffMaxNameBytes)
        return false;
    segment.dataAt = at + kAffSegmentHeaderBytes + qint64(nameBytes);
    const qint64 end = segment.dataAt + qint64(segment.dataBytes);
    if (pastEnd)
        *pastEnd = end > fileSize;
    if (end > fileSize
        || file.ReadAt(at + kAffSegmentHeaderBytes, head + kAffSegmentHeaderBytes, nameBytes) != qint64(nameBytes))
        return false;
    segment.name = QByteArray(reinterpret_cast<const char *>(head + kAffSegmentHeaderBytes), int(nameBytes));
    segment.next = end;
    uchar trailer[kAffTrailerBytes] = {};
    if (end + kAffTrailerBytes <= fileSize && file.ReadAt(end, trailer, kAffTrailerBytes) == kAffTrailerBytes
        && std::memcmp(trailer, "ATT\0", 4) == 0) {
        segment.trailerOk = Be32(trailer + 4) == quint64(end + kAffTrailerBytes - at);
        segment.next = end + kAffTrailerBytes;
    }
    return true;
}

// The page number of a page segment's name ("page12", or "seg12" of older
// writers), -1 for any other name ("pagesize", "page12_md5" ...).
qint64 AffPageNumber(const QByteArray &name)
{
    const int digits = name.startsWith("page") ? 4 : name.startsWith("seg") ? 3 : -1;
    if (digits < 0 || name.size() == digits || name.size() > digits + 18)
        return -1;
    for (int i = digits; i < name.size(); ++i)
        if (name.at(i) < '0' || name.at(i) > '9')
            return -1;
    return name.mid(digits).toLongLong();
}

// The 64-bit value of an AFF segment's data: two big-endian halves, the low one first.
bool AffQuad(const platform::RawDevice &file, const AffSegment &segment, quint64 &value)
{
    uchar q[8] = {};
    if (segment.dataBytes != 8 || file.ReadAt(segment.dataAt, q, 8) != 8)
        return false;
    value = quint64(Be32(q)) | quint64(Be32(q + 4)) << 32;
    return true;
}

// What one walk of an AFF file finds.
struct AffWalk {
    bool aff = false;
    quint64 pageBytes = 0; // 0: no "pagesize"
    bool sized = false;
    quint64 imageBytes = 0; // its "imagesize"
    struct Page {
        quint64 number;
        qint64 dataAt;
        quint32 dataBytes, flags;
        quint64 pageBytes; // the "pagesize" before it
    };
    std::vector<Page> pages;
    bool damaged = false; // a segment did not hold together
    qint64 truncatedAt = -1; // where a segment runs past the file's end
    QByteArray badflag; // the set's mark of unreadable sectors, alike in its members
};

// The segments of an AFF file from the first to the last, passing over
// names it does not know; `stop` ends it early.
template <typename Stop>
AffWalk WalkAff(const platform::RawDevice &file, Stop stop)
{
    AffWalk walk;
    const qint64 size = file.IsOpen() ? file.Size() : 0;
    char magic[3] = {};
    if (size < kAffHeaderBytes || file.ReadAt(0, magic, 3) != 3 || std::memcmp(magic, "AFF", 3) != 0)
        return walk;
    walk.aff = true;
    qint64 at = kAffHeaderBytes;
    for (int walked = 0; walked < kMaxSections && at < size; ++walked) {
        AffSegment segment;
        bool pastEnd = false;
        if (!ReadAffSegment(file, size, at, segment, &pastEnd) || segment.next <= at) {
            walk.damaged = true;
            if (pastEnd)
                walk.truncatedAt = at;
            break;
        }
        const qint64 number = AffPageNumber(segment.name);
        if (!segment.trailerOk) {
            walk.damaged = true; // passed over: what it holds is not trusted
        } else if (number >= 0) {
            walk.pages.push_back({quint64(number), segment.dataAt, segment.dataBytes, segment.argument,
                                  walk.pageBytes});
        } else if ((segment.name == "pagesize" || segment.name == "segsize") && segment.argument) {
            walk.pageBytes = segment.argument;
        } else if (segment.name == "imagesize" && AffQuad(file, segment, walk.imageBytes)) {
            walk.sized = true;
        } else if (segment.name == "badflag" && walk.badflag.isEmpty() && segment.dataBytes <= 4096) {
            walk.badflag.resize(int(segment.dataBytes));
            if (file.ReadAt(segment.dataAt, walk.badflag.data(), segment.dataBytes) != qint64(segment.dataBytes))
                walk.badflag.clear();
        }
        if (stop(walk))
            break;
        at = segment.next;
    }
    return walk;
}

// Whether the AFF file a walk went through is one member of a set: its
// first page is not page 0, it does not say the image's size (a set's
// last member alone does), or it holds fewer pages than that size needs.
bool AffWalkIsPartOfSet(const AffWalk &walk)
{
    const quint64 pageBytes = walk.pageBytes ? walk.pageBytes : kAffDefaultPageBytes;
    const quint64 needed = walk.sized ? (walk.imageBytes + pageBytes - 1) / pageBytes : 0;
    return (!walk.pages.empty() && walk.pages.front().number != 0) || !walk.sized || walk.pages.size() < needed;
}

// One AFF page decoded by its flags: bit 0 compressed, the algorithm in
// bits 4 to 7 (zlib, LZMA, all zeros). Exactly `expected` bytes (a
// compressed page: all it gives when 0), at most `pageBytes`; false for
// damage and for algorithms not read.
bool DecodeAffPageData(const platform::RawDevice &file, qint64 dataAt, quint32 dataBytes, quint32 flags,
                       quint64 pageBytes, quint64 expected, QByteArray &into)
{
    if (!(flags & 1)) {
        if (dataBytes < expected || dataBytes > pageBytes)
            return false;
        into.resize(int(expected));
        return file.ReadAt(dataAt, into.data(), qint64(expected)) == qint64(expected);
    }
    const quint32 algorithm = flags & 0xF0;
    if (algorithm == 0x30) { // a page of zeros
        into.fill('\0', int(expected));
        return true;
    }
    if ((algorithm != 0x00 && algorithm != 0x20) || dataBytes > PackedBound(pageBytes))
        return false;
    QByteArray packed(int(dataBytes), Qt::Uninitialized);
    if (file.ReadAt(dataAt, packed.data(), dataBytes) != qint64(dataBytes))
        return false;
    if (algorithm == 0x00) {
        into.reserve(int(pageBytes + 1));
        if (ZlibDecompress(packed.constData(), packed.size(), size_t(pageBytes) + 1, into) != ZlibOutcome::Complete)
            return false;
    } else if (!LzmaAloneDecompress(packed, pageBytes, into)) {
        return false;
    }
    if (quint64(into.size()) < expected || quint64(into.size()) > pageBytes)
        return false;
    if (expected)
        into.resize(int(expected));
    return true;
}

// The bytes an AFF page holds (its data once decoded), at most
// `pageBytes`; `pageBytes` when it cannot be told.
quint64 AffPageLength(const platform::RawDevice &file, qint64 dataAt, quint32 dataBytes, quint32 flags,
                      quint64 pageBytes)
{
    if (!(flags & 1))
        return qMin<quint64>(dataBytes, pageBytes);
    if ((flags & 0xF0) == 0x30) { // a page of zeros: its length in its data
        uchar length[4] = {};
        return dataBytes >= 4 && file.ReadAt(dataAt, length, 4) == 4 ? qMin<quint64>(Be32(length), pageBytes)
                                                                     : pageBytes;
    }
    QByteArray page;
    return DecodeAffPageData(file, dataAt, dataBytes, flags, pageBytes, 0, page) ? quint64(page.size()) : pageBytes;
}

// The members of an AFF set beside `path`: files of its folder with the
// same first five letters and extension (case ignored), by the number left
// when "file_" is taken out of the name before the extension; none when
// `path` is not one of them.
} // namespace

QMap<uint, QString> ForensicImageParser::AffSetMembers(const QString &path)
{
    const QFileInfo chosen(path);
    const QString name = chosen.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QMap<uint, QString> members;
    if (dot < 0)
        return members;
    const QString prefix = name.left(5), extension = name.mid(dot);
    const QFileInfoList entries = chosen.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString other = entry.fileName();
        const int otherDot = other.lastIndexOf(QLatin1Char('.'));
        if (otherDot < 0 || !other.startsWith(prefix, Qt::CaseInsensitive)
            || other.mid(otherDot).compare(extension, Qt::CaseInsensitive) != 0)
            continue;
        QString stem = other.left(otherDot);
        stem.remove(QLatin1String("file_"), Qt::CaseInsensitive);
        bool ok = false;
        const uint number = stem.toUInt(&ok);
        if (ok) // a name without a number ("image_old.aff") is no member
            members.insert(number, QDir::cleanPath(entry.absoluteFilePath()));
    }
    // The chosen file must be one of them.
    if (!members.values().contains(QDir::cleanPath(chosen.absoluteFilePath())))
        members.clear();
    return members;
}

bool ForensicImageParser::IsSplitAffImage(const QString &path)
{
    const AffWalk walk = WalkAff(platform::RawDevice::Open(path), [](const AffWalk &) { return false; });
    return walk.aff && AffWalkIsPartOfSet(walk);
}

bool ForensicImageParser::ReadAffImageSize(const QString &path, quint64 &bytes)
{
    const AffWalk walk = WalkAff(platform::RawDevice::Open(path), [](const AffWalk &w) { return w.sized; });
    bytes = walk.imageBytes;
    return walk.sized;
}

namespace {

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

// A count of bytes with its thousands apart ("562,949,953,421,312"),
// exact however large the product.
QString GroupedBytes(unsigned __int128 value)
{
    QString digits;
    do {
        digits.prepend(QChar(char('0' + int(value % 10))));
        value /= 10;
    } while (value);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

QString FileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Missing member numbers gathered into runs of consecutive ones, so that a
// gap of thousands is said once.
void AddMissing(std::vector<std::pair<uint, uint>> &runs, uint number)
{
    if (!runs.empty() && runs.back().second + 1 == number)
        runs.back().second = number;
    else
        runs.push_back({number, number});
}

} // namespace

struct ForensicImageParser::Member {
    QString path; // empty: a member the set lacks
    platform::RawDevice file;
    qint64 size = 0;
    qint64 start = 0; // raw images: the member's first byte in the image
    quint32 number = 0;
    // EWF: the first bytes of its volume or data section (the set's
    // geometry and identifier); Ex01: its header's set identifier; AFF:
    // its "badflag" data. Members of one set carry the same.
    QByteArray identity;
};

// Ex01: one chunk's place (or, for a pattern, its 8 bytes), size and flags.
struct Ewf2Entry {
    quint64 offset;
    quint32 size, flags;
};

struct ForensicImageParser::ChunkTable {
    int member = 0;
    qint64 base = 0;    // entries are offsets from here
    qint64 dataEnd = 0; // where the last chunk's data end
    quint64 firstChunk = 0;
    std::vector<quint32> entries;    // E01, S01
    std::vector<Ewf2Entry> entries2; // Ex01
    size_t Count() const { return entries.empty() ? entries2.size() : entries.size(); }
};

struct ForensicImageParser::AffPage {
    quint64 number = 0;
    int member = 0;
    qint64 dataAt = 0;
    quint32 dataBytes = 0, flags = 0;
    bool usable = true; // false: a number two segments claim, or another page size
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
    m_notices.clear();
    m_claimedBytes = 0;
    SegmentFiles.clear();
    m_members.clear();
    m_tables.clear();
    m_names.clear();
    m_cache.clear();
    m_geometry = EwfGeometry();
    m_unitBytes = 0;
    m_pages.clear();
    m_s01 = false;
}

void ForensicImageParser::FreeReadTables()
{
    QMutexLocker lock(&m_readLock);
    m_members.clear();
    m_tables.clear();
    m_pages.clear();
    m_cache.clear();
    m_failedUnits.clear();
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

quint32 ForensicImageParser::ImageSectorBytes() const
{
    const bool ewf = ImageType == ForensicImageEwf || ImageType == ForensicImageEwf2;
    return ewf && m_geometry.bytesPerSector ? m_geometry.bytesPerSector : quint32(kSector);
}

QString ForensicImageParser::MemberName(const QString &known, uint number)
{
    // The digits that end the known member's name (before ".aff" for an
    // AFF set's "file_003.aff", else its extension's) with the number in
    // their place, as wide; EWF numbers past 99 in letters (E99, EAA ...).
    const QFileInfo info(known);
    QString name = info.fileName();
    const bool aff = name.endsWith(QLatin1String(".aff"), Qt::CaseInsensitive) && name.contains(QLatin1Char('_'));
    int end = aff ? name.size() - 4 : name.size();
    int begin = end;
    while (begin > 0 && name.at(begin - 1).isDigit())
        --begin;
    if (begin == end || (!aff && name.lastIndexOf(QLatin1Char('.'), end - 1) < 0))
        return QStringLiteral("member %1").arg(number);
    const int width = end - begin;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QChar letter = dot + 1 < begin ? name.at(dot + 1) : QChar();
    const bool ewf = !aff && width == 2 && begin == dot + 2 && letter.isLetter();
    if (ewf && number > 99) {
        const uint value = number - 100;
        const bool lower = letter.isLower();
        const char base = lower ? 'a' : 'A';
        const QChar series(ushort(letter.toLatin1() + int(value / 676)));
        const QString letters = QString(series) + QChar(base + char(value / 26 % 26)) + QChar(base + char(value % 26));
        name.replace(dot + 1, end - dot - 1, letters);
    } else {
        name.replace(begin, width, QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')));
    }
    return name;
}

void ForensicImageParser::NoteMissing(uint number, const QString &name)
{
    m_notices << tr("Member %1 of the image (%2) is missing: the data it holds cannot be read.")
                     .arg(number)
                     .arg(FileName(name));
}

void ForensicImageParser::NoteMissingRuns(const std::vector<std::pair<uint, uint>> &runs, const QString &known)
{
    for (const auto &[first, last] : runs) {
        if (first == last) {
            NoteMissing(first, SegmentFiles.value(first, MemberName(known, first)));
            continue;
        }
        m_notices << tr("Members %1 to %2 of the image (%3 to %4) are missing: the data they hold cannot be read.")
                         .arg(first)
                         .arg(last)
                         .arg(FileName(MemberName(known, first)), FileName(MemberName(known, last)));
    }
}

void ForensicImageParser::NoteForeign(const QString &member, const QString &first, const QString &why)
{
    m_notices << tr("%1 belongs to another image: its %2 differs from %3's. It is not read; what it would hold "
                    "counts as missing.")
                     .arg(FileName(member), why, FileName(first));
}

void ForensicImageParser::NoteDamaged(const QString &member, bool truncated, const QString &where)
{
    m_notices << (truncated ? tr("%1 is truncated: %2; what lies past its end cannot be read.")
                            : tr("%1 is damaged: %2; what lies past the damage cannot be read."))
                     .arg(FileName(member), where);
}

void ForensicImageParser::HoldToData(quint64 count, quint64 unitBytes, quint64 dataBytes)
{
    const unsigned __int128 claimed = (unsigned __int128)count * unitBytes;
    if (claimed <= dataBytes)
        return;
    m_claimedBytes = quint64(SaturatedBytes(count, unitBytes));
    m_notices << tr("The image claims %1 bytes; its data ends at %2.").arg(GroupedBytes(claimed), GroupedBytes(dataBytes));
    MediaSize = qint64(qMin<quint64>(dataBytes, quint64(1) << 62));
    // Reads past the data are reads of what the image lacks.
    m_openEnded = true;
}

QStringList ForensicImageParser::CheckImage(int type, const QString &path)
{
    ForensicImageParser probe;
    probe.m_countOnly = true;
    probe.SetImage(type, CleanAbsolute(path));
    probe.OpenImage();
    QStringList notices = probe.m_notices;
    probe.FreeReadTables();
    return notices;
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
    m_unitBytes = 0;
    m_ewf2Compression = 1;
    m_openEnded = false;
    m_s01 = false;
    m_refused = false;
    m_failedReads = 0;
    m_unitsDecoded = 0;
    m_notices.clear();
    m_claimedBytes = 0;
    MediaSize = 0;
    OpenedChunkBytes = 0;
    switch (ImageType) {
    case ForensicImageEwf:
        OpenEwf();
        break;
    case ForensicImageEwf2:
        OpenEwf2();
        break;
    case ForensicImageAff:
        OpenAff();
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
    std::vector<std::pair<uint, uint>> missing;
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
            AddMissing(missing, number);
        }
        start += member->size;
        m_members.push_back(std::move(member));
        // Numbers far beyond the files there ("case.999999") stand for no
        // fragments worth placing.
        if (number == 0xFFFFFFFFu || m_members.size() > size_t(SegmentFiles.size()) + 4096)
            break;
    }
    NoteMissingRuns(missing, SegmentFiles.first());
    MediaSize = start;
}

void ForensicImageParser::FindSegmentFiles(int headerBytes, int descriptorBytes,
                                           const std::function<bool(const uchar *, quint32 &)> &segment,
                                           const std::function<int(const uchar *)> &lastSection)
{
    SegmentFiles.clear();
    std::vector<uchar> head(static_cast<size_t>(headerBytes)), last(static_cast<size_t>(descriptorBytes));
    quint32 chosenNumber = 0;
    if (platform::ReadFileBytesAt(ImagePath, 0, head.data(), quint32(headerBytes)) != headerBytes
        || !segment(head.data(), chosenNumber))
        return;
    const qint64 size = GetFileSize(ImagePath);
    if (size < headerBytes + descriptorBytes
        || platform::ReadFileBytesAt(ImagePath, quint64(size - descriptorBytes), last.data(), quint32(descriptorBytes))
               != descriptorBytes)
        return;
    const int says = lastSection(last.data());
    if (says == kLastDone && chosenNumber == 1) {
        SegmentFiles.insert(1, CleanAbsolute(ImagePath));
    } else if ((says == kLastDone && chosenNumber > 1) || says == kLastNext) {
        for (const QString &candidate : ListSegmentFiles(ImagePath)) {
            quint32 number = 0;
            if (platform::ReadFileBytesAt(candidate, 0, head.data(), quint32(headerBytes)) == headerBytes
                && segment(head.data(), number))
                SegmentFiles.insert(number, candidate);
        }
    }
}

void ForensicImageParser::OpenEwf()
{
    FindSegmentFiles(
        kEwfHeaderBytes, kDescriptorBytes,
        [](const uchar *header, quint32 &number) {
            number = quint32(header[9]) | quint32(header[10]) << 8;
            return std::memcmp(header, "EVF", 3) == 0 && std::memcmp(header, "EVF2", 4) != 0;
        },
        [](const uchar *last) {
            const QString type = SectionType(last);
            return type == QLatin1String("done") ? kLastDone : type == QLatin1String("next") ? kLastNext : 0;
        });
    if (SegmentFiles.isEmpty())
        return;
    emit SetMaxProgress(100);
    OpenedChunkBytes = 0;
    // Segments from 1 on; chunks after a missing, refused or broken segment
    // cannot be placed (a segment does not say which chunk it starts at),
    // but the segments after it are walked for what they hold.
    const QString known = SegmentFiles.first();
    quint64 nextChunk = 0;
    bool placing = true; // false from the first gap on: the set is not whole
    int lastChain = kChainBroken;
    const Member *first = nullptr;
    std::vector<std::pair<uint, uint>> missing;
    // Numbers far beyond the files there stand for no segments worth placing.
    for (uint number = 1; number <= SegmentFiles.lastKey() && number != 0
                          && m_members.size() <= size_t(SegmentFiles.size()) + 4096;
         ++number) {
        AddMember(number);
        Member &member = *m_members.back();
        if (member.path.isEmpty()) {
            AddMissing(missing, number);
            placing = false;
            lastChain = kChainBroken;
            continue;
        }
        quint64 counted = 0;
        const int index = int(m_members.size() - 1);
        const size_t tablesBefore = m_tables.size();
        lastChain = WalkEwfSegment(index, placing ? nextChunk : counted, placing);
        if (m_refused) {
            m_members.clear();
            m_tables.clear();
            return;
        }
        if (number == 1)
            first = &member;
        // A member whose volume or data section differs from segment 1's
        // belongs to another acquisition: none of its chunks are the image's.
        if (first && &member != first && !member.identity.isEmpty() && !first->identity.isEmpty()
            && member.identity != first->identity.left(member.identity.size())) {
            NoteForeign(member.path, first->path,
                        QStringLiteral("volume data (the disk's geometry and the set identifier)"));
            m_tables.resize(tablesBefore);
            member.path.clear();
            member.file = platform::RawDevice();
            placing = false;
            continue;
        }
        if (lastChain == kChainTruncated || lastChain == kChainBroken) {
            if (!StopRequested())
                NoteDamaged(member.path, lastChain == kChainTruncated,
                            lastChain == kChainTruncated
                                ? QStringLiteral("its sections go on past its end (%1 bytes)")
                                      .arg(GroupedBytes(quint64(member.size)))
                                : QStringLiteral("its sections stop before the segment's last one"));
            placing = false;
        }
        if (number == 0xFFFFu)
            break;
    }
    // A last segment that says "next": the set goes on past the files found.
    if (lastChain == kChainNext)
        AddMissing(missing, SegmentFiles.lastKey() + 1);
    NoteMissingRuns(missing, known);
    const quint64 chunkBytes = m_geometry.ChunkBytes();
    if (m_geometry.declared) {
        MediaSize = SaturatedBytes(m_geometry.sectorCount, m_geometry.bytesPerSector);
        // What the chunks hold: all of a whole set's; a set with gaps, where
        // chunks cannot be counted, holds what its volume section counts.
        if (placing && lastChain == kChainDone)
            HoldToData(m_geometry.sectorCount, m_geometry.bytesPerSector, quint64(SaturatedBytes(nextChunk, chunkBytes)));
        else if (m_geometry.chunkCount)
            HoldToData(m_geometry.sectorCount, m_geometry.bytesPerSector,
                       quint64(SaturatedBytes(m_geometry.chunkCount, chunkBytes)));
    } else {
        MediaSize = SaturatedBytes(nextChunk, chunkBytes);
    }
    m_unitBytes = chunkBytes;
    MakeCache();
}

void ForensicImageParser::MakeCache()
{
    if (m_countOnly) {
        m_tables.clear();
        m_pages.clear();
        return;
    }
    const int cached = int(qBound<quint64>(1, kCacheBytes / m_unitBytes, kMaxCachedChunks));
    m_cache.assign(size_t(cached), CachedChunk());
}

void ForensicImageParser::AddMember(uint number)
{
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
}

int ForensicImageParser::WalkEwfSegment(int memberIndex, quint64 &nextChunk, bool place)
{
    Member &member = *m_members[size_t(memberIndex)];
    if (StopRequested())
        return kChainBroken;
    int chain = kChainBroken;
    const qint64 fileSize = member.size;
    qint64 position = kEwfHeaderBytes;
    qint64 sectorsOffset = -1, sectorsEnd = -1;
    int walked = 0;
    for (; walked < kMaxSections; ++walked) {
        if (position + kDescriptorBytes > fileSize) {
            chain = kChainTruncated; // the chain goes on past the file's end
            break;
        }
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
            chain = type == QLatin1String("done") ? kChainDone : kChainNext;
            break;
        }
        if (type == QLatin1String("volume") || type == QLatin1String("disk") || type == QLatin1String("data")) {
            if (type != QLatin1String("data") && sectionSize >= 1
                && HasSmartSignature(member.path, quint64(position), sectionSize))
                m_s01 = true;
            // The set's geometry and identifier, less the section's checksum.
            if (member.identity.isEmpty() && sectionEnd - position > kDescriptorBytes + 4) {
                const qint64 bytes = qMin<qint64>(sectionEnd - position - kDescriptorBytes - 4, 1048);
                member.identity.resize(int(bytes));
                if (member.file.ReadAt(position + kDescriptorBytes, member.identity.data(), bytes) != bytes)
                    member.identity.clear();
            }
            uchar v[24] = {};
            if (type != QLatin1String("data") && !m_geometry.declared && sectionEnd - position >= kDescriptorBytes + 24
                && member.file.ReadAt(position + kDescriptorBytes, v, 24) == 24) {
                const quint32 perChunk = Le32(v + 8), perSector = Le32(v + 12);
                // The S01 volume section keeps a 32-bit sector count.
                const quint64 sectors = m_s01 ? Le32(v + 16) : Le64(v + 16);
                if (perChunk == 0 || perSector == 0 || quint64(perChunk) * perSector > kMaxChunkBytes) {
                    std::fprintf(stderr, "# EWF image %s: chunks of %u sectors of %u bytes are not read\n",
                                 qPrintable(member.path), perChunk, perSector);
                    m_refused = true;
                    return kChainBroken;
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
                if (!place || m_countOnly) {
                    nextChunk += count;
                } else {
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
                        emit SetProgress(MediaSize > 0
                                             ? (unsigned long)(qMin<qint64>(OpenedChunkBytes * 100 / MediaSize, 100))
                                             : 0ul);
                    }
                }
            }
        }
        // Any other section (headers, table2, digest, hash, xheader ...) is passed over.
        if (StopRequested())
            break;
        if (next > quint64(fileSize)) {
            chain = kChainTruncated;
            break;
        }
        if (next <= quint64(position))
            break;
        position = qint64(next);
    }
    return chain;
}

// --- Ex01 ----------------------------------------------------------------------------------

void ForensicImageParser::OpenEwf2()
{
    // The members are found by their headers' numbers, whatever their
    // names' extensions.
    FindSegmentFiles(
        kEwf2HeaderBytes, kEwf2DescriptorBytes,
        [](const uchar *header, quint32 &number) {
            number = Le32(header + 12);
            return std::memcmp(header, "EVF2", 4) == 0 && number != 0;
        },
        [](const uchar *last) {
            const quint32 type = Le32(last);
            return type == kEwf2Done ? kLastDone : type == kEwf2Next ? kLastNext : 0;
        });
    uchar head[kEwf2HeaderBytes] = {};
    if (SegmentFiles.isEmpty()
        || platform::ReadFileBytesAt(SegmentFiles.first(), 0, head, kEwf2HeaderBytes) != kEwf2HeaderBytes)
        return;
    m_ewf2Compression = int(head[10]) | int(head[11]) << 8;
    emit SetMaxProgress(100);
    OpenedChunkBytes = 0;
    quint64 nextChunk = 0;
    bool whole = true;
    const QString known = SegmentFiles.first();
    const QByteArray setId(reinterpret_cast<const char *>(head) + 16, 16);
    const QString setIdFrom = SegmentFiles.first();
    bool lastDone = false;
    std::vector<std::pair<uint, uint>> missing;
    for (uint number = 1; number <= SegmentFiles.lastKey() && number != 0
                          && m_members.size() <= size_t(SegmentFiles.size()) + 4096;
         ++number) {
        AddMember(number);
        Member &member = *m_members.back();
        lastDone = false;
        if (member.path.isEmpty()) {
            AddMissing(missing, number);
            whole = false;
            continue;
        }
        // The set identifier of its header: another set's member is refused.
        uchar own[kEwf2HeaderBytes] = {};
        if (member.file.ReadAt(0, own, kEwf2HeaderBytes) == kEwf2HeaderBytes
            && QByteArray(reinterpret_cast<const char *>(own) + 16, 16) != setId) {
            NoteForeign(member.path, setIdFrom, QStringLiteral("set identifier"));
            member.path.clear();
            member.file = platform::RawDevice();
            whole = false;
            continue;
        }
        const size_t tablesBefore = m_tables.size();
        const bool walked = WalkEwf2Segment(int(m_members.size() - 1), nextChunk);
        if (!walked && !StopRequested())
            NoteDamaged(member.path, false, QStringLiteral("its sections do not lead back to its first one"));
        whole = walked && whole;
        if (m_countOnly) {
            // Counted: the tables' end is all that is kept.
            m_tables.resize(tablesBefore);
        }
        uchar last[kEwf2DescriptorBytes] = {};
        lastDone = member.size >= kEwf2DescriptorBytes
                   && member.file.ReadAt(member.size - kEwf2DescriptorBytes, last, kEwf2DescriptorBytes)
                          == kEwf2DescriptorBytes
                   && Le32(last) == kEwf2Done;
        if (m_refused || number == 0xFFFFFFFFu || m_members.size() > size_t(SegmentFiles.size()) + 4096)
            break;
    }
    if (!lastDone && !m_refused && !m_members.empty() && !m_members.back()->path.isEmpty())
        AddMissing(missing, SegmentFiles.lastKey() + 1);
    NoteMissingRuns(missing, known);
    const quint64 chunkBytes = m_geometry.ChunkBytes();
    if (m_refused || chunkBytes == 0 || chunkBytes > kMaxChunkBytes) {
        std::fprintf(stderr, "# Ex01 image %s: chunks of %u sectors of %u bytes are not read\n", qPrintable(ImagePath),
                     m_geometry.sectorsPerChunk, m_geometry.bytesPerSector);
        m_members.clear();
        m_tables.clear();
        return;
    }
    MediaSize = m_geometry.declared ? SaturatedBytes(m_geometry.sectorCount, m_geometry.bytesPerSector)
                                    : SaturatedBytes(nextChunk, chunkBytes);
    m_openEnded = !m_geometry.declared && !whole;
    // Tables name their first chunk: the chunks of a whole set end where its
    // last table ends.
    if (m_geometry.declared && whole && lastDone)
        HoldToData(m_geometry.sectorCount, m_geometry.bytesPerSector, quint64(SaturatedBytes(nextChunk, chunkBytes)));
    m_unitBytes = chunkBytes;
    MakeCache();
}

bool ForensicImageParser::WalkEwf2Segment(int memberIndex, quint64 &nextChunk)
{
    const Member &member = *m_members[size_t(memberIndex)];
    if (StopRequested())
        return false;
    bool complete = false;
    // Sections from the last back to the first, each descriptor after its
    // data naming the one before; a chain that does not move strictly back
    // ends the walk.
    std::vector<ChunkTable> scratch;
    qint64 position = member.size - kEwf2DescriptorBytes;
    for (int walked = 0; walked < kMaxSections && position >= kEwf2HeaderBytes; ++walked) {
        uchar d[kEwf2DescriptorBytes] = {};
        if (member.file.ReadAt(position, d, kEwf2DescriptorBytes) != kEwf2DescriptorBytes)
            break;
        const quint32 type = Le32(d);
        const quint64 previous = Le64(d + 8), dataSize = Le64(d + 16);
        const qint64 dataAt =
            dataSize <= quint64(position - kEwf2HeaderBytes) ? position - qint64(dataSize) : qint64(-1);
        if ((type == kEwf2DeviceInformation || type == kEwf2CaseData) && dataAt >= 0 && dataSize <= kEwf2MaxTextBytes) {
            QByteArray data(int(dataSize), Qt::Uninitialized);
            if (member.file.ReadAt(dataAt, data.data(), qint64(dataSize)) == qint64(dataSize)) {
                const QMap<QString, QString> values = Ewf2TextValues(data);
                const quint64 perChunk = TextNumber(values, "sb"), perSector = TextNumber(values, "bp"),
                              sectors = TextNumber(values, "ts");
                if (perChunk)
                    m_geometry.sectorsPerChunk = quint32(qMin<quint64>(perChunk, 0xFFFFFFFFu));
                if (perSector)
                    m_geometry.bytesPerSector = quint32(qMin<quint64>(perSector, 0xFFFFFFFFu));
                if (sectors) {
                    m_geometry.declared = true;
                    m_geometry.sectorCount = sectors;
                }
                if (quint64(m_geometry.sectorsPerChunk) * m_geometry.bytesPerSector > kMaxChunkBytes)
                    m_refused = true;
                MediaSize = m_geometry.declared ? SaturatedBytes(m_geometry.sectorCount, m_geometry.bytesPerSector) : 0;
            }
        } else if (type == kEwf2SectorTable && dataAt >= 0 && dataSize >= quint64(kEwf2TableHeaderBytes)) {
            uchar header[kEwf2TableHeaderBytes] = {};
            if (member.file.ReadAt(dataAt, header, kEwf2TableHeaderBytes) == kEwf2TableHeaderBytes) {
                const quint64 fits = (dataSize - kEwf2TableHeaderBytes) / kEwf2EntryBytes;
                const quint64 count = qMin<quint64>(Le32(header + 8), fits);
                std::vector<uchar> raw(size_t(count * kEwf2EntryBytes));
                if (count && member.file.ReadAt(dataAt + kEwf2TableHeaderBytes, raw.data(), qint64(raw.size()))
                                 == qint64(raw.size())) {
                    ChunkTable table;
                    table.member = memberIndex;
                    table.base = position;
                    table.firstChunk = Le64(header);
                    table.entries2.reserve(size_t(count));
                    for (size_t i = 0; i < size_t(count); ++i) {
                        const uchar *e = raw.data() + i * kEwf2EntryBytes;
                        table.entries2.push_back({Le64(e), Le32(e + 8), Le32(e + 12)});
                    }
                    scratch.push_back(std::move(table));
                }
            }
        } else if (!(type >= 1 && type <= 16) && !(type >= 32 && type <= 35)) {
            break;
        }
        if (previous == 0)
            complete = true; // the first section
        if (StopRequested() || previous == 0 || previous + kEwf2DescriptorBytes > quint64(position)
            || previous < quint64(kEwf2HeaderBytes))
            break;
        position = qint64(previous);
    }
    // In file order, each table where its header's first chunk puts it: one
    // that does not start after the table before it is left out, and the one
    // before it ends where it starts.
    std::sort(scratch.begin(), scratch.end(), [](const ChunkTable &a, const ChunkTable &b) { return a.base < b.base; });
    for (ChunkTable &table : scratch) {
        if (!m_tables.empty()) {
            ChunkTable &before = m_tables.back();
            if (table.firstChunk <= before.firstChunk)
                continue;
            if (table.firstChunk < before.firstChunk + before.Count())
                before.entries2.resize(size_t(table.firstChunk - before.firstChunk));
        }
        nextChunk = table.firstChunk + table.Count();
        OpenedChunkBytes += qint64(table.Count() * m_geometry.ChunkBytes());
        m_tables.push_back(std::move(table));
        emit SetProgress(MediaSize > 0 ? (unsigned long)(qMin<qint64>(OpenedChunkBytes * 100 / MediaSize, 100)) : 0ul);
    }
    return complete;
}

// --- AFF -----------------------------------------------------------------------------------

void ForensicImageParser::OpenAff()
{
    SegmentFiles.clear();
    auto stop = [this](const AffWalk &) { return StopRequested(); };
    const AffWalk chosen = WalkAff(platform::RawDevice::Open(ImagePath), stop);
    if (!chosen.aff)
        return;
    // One file, or a member of a set: a set's files after the first start
    // at a later page, and only its last file holds the image's size.
    const quint64 chosenPageBytes = chosen.pageBytes ? chosen.pageBytes : kAffDefaultPageBytes;
    quint64 pageCount = chosen.sized ? (chosen.imageBytes + chosenPageBytes - 1) / chosenPageBytes : 0;
    const bool split = AffWalkIsPartOfSet(chosen);
    const QMap<uint, QString> siblings = split ? AffSetMembers(ImagePath) : QMap<uint, QString>();
    if (siblings.size() > 1) {
        SegmentFiles = siblings;
        // The set's size, for the progress, from its last file.
        const AffWalk last = WalkAff(platform::RawDevice::Open(siblings.last()), stop);
        if (!chosen.sized && last.sized)
            pageCount = (last.imageBytes + chosenPageBytes - 1) / chosenPageBytes;
    } else {
        SegmentFiles.insert(0, CleanAbsolute(ImagePath));
    }
    emit SetMaxProgress((unsigned long)qMin<quint64>(pageCount, 0xFFFFFFFFu));
    unsigned long recorded = 0;
    bool sized = false, damaged = false;
    quint64 imageBytes = 0;
    std::vector<quint64> pageBytesOf; // beside m_pages
    // Numbers between the set's first and last member that no file has.
    std::vector<std::pair<uint, uint>> missing;
    for (auto it = SegmentFiles.constBegin(); !SegmentFiles.isEmpty() && std::next(it) != SegmentFiles.constEnd(); ++it)
        if (std::next(it).key() > it.key() + 1)
            missing.push_back({it.key() + 1, std::next(it).key() - 1});
    NoteMissingRuns(missing, SegmentFiles.first());
    QByteArray setMark;
    QString setMarkFrom;
    for (auto it = SegmentFiles.constBegin(); it != SegmentFiles.constEnd() && !StopRequested(); ++it) {
        AddMember(it.key());
        Member &member = *m_members.back();
        size_t seen = 0;
        const AffWalk walk = WalkAff(member.file, [&](const AffWalk &w) {
            if (w.pages.size() > seen)
                emit SetProgress(recorded + (unsigned long)(seen = w.pages.size()));
            return StopRequested();
        });
        // The members of one acquisition share its "badflag" bytes.
        if (!walk.badflag.isEmpty() && setMark.isEmpty()) {
            setMark = walk.badflag;
            setMarkFrom = member.path;
        } else if (!walk.badflag.isEmpty() && walk.badflag != setMark) {
            NoteForeign(member.path, setMarkFrom, QStringLiteral("bad-sector mark (a value of its acquisition)"));
            member.path.clear();
            member.file = platform::RawDevice();
            damaged = true;
            continue;
        }
        if (walk.truncatedAt >= 0 && !StopRequested())
            NoteDamaged(member.path, true,
                        QStringLiteral("its segment at byte %1 runs past its end (%2 bytes)")
                            .arg(GroupedBytes(quint64(walk.truncatedAt)), GroupedBytes(quint64(member.size))));
        else if ((walk.damaged || !walk.aff) && !StopRequested())
            NoteDamaged(member.path, false, QStringLiteral("its segments do not hold together"));
        recorded += (unsigned long)walk.pages.size();
        damaged = damaged || walk.damaged || !walk.aff;
        if (walk.sized && !sized) {
            sized = true;
            imageBytes = walk.imageBytes;
        }
        for (const AffWalk::Page &page : walk.pages) {
            AffPage record;
            record.number = page.number;
            record.member = int(m_members.size() - 1);
            record.dataAt = page.dataAt;
            record.dataBytes = page.dataBytes;
            record.flags = page.flags;
            m_pages.push_back(record);
            pageBytesOf.push_back(page.pageBytes);
        }
    }
    // The page size of the first page's record; pages of another size, and
    // numbers that two segments claim, are not read.
    m_unitBytes = !pageBytesOf.empty() && pageBytesOf.front() ? pageBytesOf.front() : kAffDefaultPageBytes;
    if (m_unitBytes > kAffMaxPageBytes) {
        std::fprintf(stderr, "# AFF image %s: pages of %llu bytes are not read\n", qPrintable(ImagePath),
                     static_cast<unsigned long long>(m_unitBytes));
        m_members.clear();
        m_pages.clear();
        return;
    }
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (pageBytesOf[i] && pageBytesOf[i] != m_unitBytes)
            m_pages[i].usable = false;
    std::stable_sort(m_pages.begin(), m_pages.end(),
                     [](const AffPage &a, const AffPage &b) { return a.number < b.number; });
    for (size_t i = 1; i < m_pages.size(); ++i)
        if (m_pages[i].number == m_pages[i - 1].number)
            m_pages[i].usable = m_pages[i - 1].usable = false;
    const quint64 pages = m_pages.empty() ? 0 : qMin<quint64>(m_pages.back().number, quint64(1) << 40) + 1;
    MediaSize = sized ? SaturatedBytes(imageBytes, 1) : SaturatedBytes(pages, m_unitBytes);
    // Without its size, a damaged image may go on past its last page known.
    m_openEnded = !sized && (damaged || SegmentFiles.size() > 1);
    // Pages name their place: the data end with the last one, as long as
    // it holds.
    if (sized && !m_pages.empty()) {
        const AffPage &last = m_pages.back();
        quint64 dataEnd = quint64(SaturatedBytes(pages, m_unitBytes));
        if (imageBytes > dataEnd - m_unitBytes && last.usable)
            dataEnd -= m_unitBytes - AffPageLength(m_members[size_t(last.member)]->file, last.dataAt, last.dataBytes,
                                                   last.flags, m_unitBytes);
        HoldToData(imageBytes, 1, dataEnd);
    }
    if (m_members.empty())
        return;
    MakeCache();
}

int ForensicImageParser::DetectAffImageLayout(const QString &path)
{
    constexpr int volume = 7;
    const platform::RawDevice file = platform::RawDevice::Open(path);
    const AffWalk walk = WalkAff(file, [](const AffWalk &w) { return !w.pages.empty(); });
    if (walk.pages.empty() || walk.pages.front().pageBytes == 0 || walk.pages.front().pageBytes > kAffMaxPageBytes)
        return volume;
    const AffWalk::Page &page = walk.pages.front();
    QByteArray first;
    const quint64 stored = (page.flags & 1) ? 0 : qMin<quint64>(page.dataBytes, page.pageBytes);
    if (!DecodeAffPageData(file, page.dataAt, page.dataBytes, page.flags, page.pageBytes, stored, first))
        return volume;
    return ImageLayoutOf(first, false);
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
    case ForensicImageEwf:
    case ForensicImageEwf2:
    case ForensicImageAff: {
        QMutexLocker lock(&m_readLock);
        ok = ReadCached(byte, out, bytes);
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

bool ForensicImageParser::ReadCached(quint64 byte, char *out, quint32 bytes)
{
    if (m_members.empty() || m_cache.empty() || (m_tables.empty() && m_pages.empty()) || m_unitBytes == 0) {
        std::memset(out, 0, bytes);
        return false;
    }
    const quint64 chunkBytes = m_unitBytes;
    bool ok = true;
    quint32 done = 0;
    while (done < bytes) {
        const quint64 at = byte + done;
        if (at >= quint64(MediaSize)) {
            std::memset(out + done, 0, bytes - done);
            ok = ok && !m_openEnded;
            break;
        }
        const quint64 chunk = at / chunkBytes, inside = at % chunkBytes;
        const quint32 take =
            quint32(qMin<quint64>(qMin<quint64>(bytes - done, chunkBytes - inside), quint64(MediaSize) - at));
        const QByteArray *data = CachedUnit(chunk);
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

const QByteArray *ForensicImageParser::CachedUnit(quint64 chunk)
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
    // A unit that did not decode does not decode the next time either:
    // decoding a damaged 16 MiB page again for every sector read of it would
    // take the scan minutes.
    if (m_failedUnits.contains(chunk))
        return nullptr;
    oldest->used = 0;
    ++m_unitsDecoded;
    if (!DecodeUnit(chunk, oldest->data)) {
        if (m_failedUnits.size() < kMaxFailedUnits)
            m_failedUnits.insert(chunk);
        return nullptr;
    }
    oldest->chunk = chunk;
    oldest->used = ++m_cacheClock;
    return &oldest->data;
}

bool ForensicImageParser::DecodeUnit(quint64 unit, QByteArray &into)
{
    switch (ImageType) {
    case ForensicImageEwf:
        return DecodeEwfChunk(unit, into);
    case ForensicImageEwf2:
        return DecodeEwf2Chunk(unit, into);
    case ForensicImageAff:
        return DecodeAffPage(unit, into);
    default:
        return false;
    }
}

const ForensicImageParser::ChunkTable *ForensicImageParser::TableOf(quint64 chunk, quint64 &index) const
{
    auto table = std::upper_bound(m_tables.begin(), m_tables.end(), chunk,
                                  [](quint64 c, const ChunkTable &t) { return c < t.firstChunk; });
    if (table == m_tables.begin())
        return nullptr;
    --table;
    index = chunk - table->firstChunk;
    return index < table->Count() ? &*table : nullptr;
}

bool ForensicImageParser::ReadSummedChunk(int memberIndex, qint64 offset, quint64 expected, QByteArray &into) const
{
    const Member &member = *m_members[size_t(memberIndex)];
    into.resize(int(expected + 4));
    if (member.file.ReadAt(offset, into.data(), qint64(expected + 4)) != qint64(expected + 4))
        return false;
    const quint32 sum = Le32(reinterpret_cast<const uchar *>(into.constData()) + expected);
    into.resize(int(expected));
    return ZlibAdler32(into.constData(), size_t(expected)) == sum;
}

bool ForensicImageParser::DecodeEwfChunk(quint64 chunk, QByteArray &into)
{
    quint64 index = 0;
    const ChunkTable *table = TableOf(chunk, index);
    if (!table)
        return false;
    const Member &member = *m_members[size_t(table->member)];
    const quint64 chunkBytes = m_geometry.ChunkBytes();
    const quint64 expected = qMin<quint64>(chunkBytes, quint64(MediaSize) - chunk * chunkBytes);
    into.reserve(int(chunkBytes + 4)); // kept: no allocation per chunk
    const quint32 entry = table->entries[size_t(index)];
    const qint64 offset = table->base + qint64(entry & 0x7FFFFFFFu);
    if (offset < 0 || offset >= member.size)
        return false;
    if (!(entry & 0x80000000u))
        return ReadSummedChunk(table->member, offset, expected, into);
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

bool ForensicImageParser::DecodeEwf2Chunk(quint64 chunk, QByteArray &into)
{
    quint64 index = 0;
    const ChunkTable *table = TableOf(chunk, index);
    if (!table)
        return false;
    const Ewf2Entry entry = table->entries2[size_t(index)];
    const Member &member = *m_members[size_t(table->member)];
    const quint64 chunkBytes = m_unitBytes;
    const quint64 expected = qMin<quint64>(chunkBytes, quint64(MediaSize) - chunk * chunkBytes);
    into.reserve(int(chunkBytes + 4));
    if (entry.flags == 5) {
        // Compressed as a pattern: its 8 bytes, over and over.
        into.resize(int(expected));
        char *out = into.data();
        for (quint64 i = 0; i < expected && i < 8; ++i)
            out[i] = char(entry.offset >> (8 * i));
        for (quint64 filled = 8; filled < expected; filled *= 2)
            std::memcpy(out + filled, out, size_t(qMin(filled, expected - filled)));
        return true;
    }
    if (entry.size > PackedBound(chunkBytes) || entry.offset >= quint64(member.size))
        return false;
    const qint64 offset = qint64(entry.offset);
    switch (entry.flags) {
    case 0: // stored
        if (entry.size < expected)
            return false;
        into.resize(int(expected));
        return member.file.ReadAt(offset, into.data(), qint64(expected)) == qint64(expected);
    case 2: { // stored, its Adler-32 after it (counted in its size or not)
        if (entry.size != expected && entry.size != expected + 4)
            return false;
        return ReadSummedChunk(table->member, offset, expected, into);
    }
    case 1: { // compressed by the image's method: bzip2 or zlib
        QByteArray packed(int(entry.size), Qt::Uninitialized);
        if (entry.size == 0 || member.file.ReadAt(offset, packed.data(), entry.size) != qint64(entry.size))
            return false;
        if (m_ewf2Compression == 2)
            return Bzip2Decompress(packed, expected, into);
        return ZlibDecompress(packed.constData(), size_t(packed.size()), size_t(expected) + 1, into)
                   == ZlibOutcome::Complete
               && quint64(into.size()) == expected;
    }
    default: // encrypted or of a kind not known
        return false;
    }
}

bool ForensicImageParser::DecodeAffPage(quint64 page, QByteArray &into)
{
    const auto found = std::lower_bound(m_pages.begin(), m_pages.end(), page,
                                        [](const AffPage &p, quint64 n) { return p.number < n; });
    if (found == m_pages.end() || found->number != page || !found->usable)
        return false;
    const quint64 expected = qMin<quint64>(m_unitBytes, quint64(MediaSize) - page * m_unitBytes);
    return DecodeAffPageData(m_members[size_t(found->member)]->file, found->dataAt, found->dataBytes, found->flags,
                             m_unitBytes, expected, into);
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
