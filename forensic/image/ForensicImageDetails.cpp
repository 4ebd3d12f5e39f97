// What the Load Case page shows of a forensic image before it is opened:
// whether it can be used and holds a disk or a volume (VerifyFragments), and
// its case details (the gatherers). Every read is one positioned read of a
// file by its path (platform::ReadFileBytesAt); nothing is written, and
// every count, offset and length read from the files is checked before use.
#include "forensic/image/ForensicImageParser.h"

#include "core/GlobalApp.h"
#include "core/ZlibInflate.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveRecords.h"
#include "forensic/image/ForensicVolumes.h"
#include "platform/FileBytesAt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMultiMap>
#include <QThread>

#include <bzlib.h>

#include <cstring>

namespace {

constexpr int kEwfDescriptorBytes = 76;
constexpr int kEwf2DescriptorBytes = 64;
constexpr int kEwf2HeaderBytes = 32;
// The first sectors examined, and the most of a stored first chunk read.
constexpr int kFirstChunkBytes = 32768;
constexpr int kChunkBufferBytes = 65536;
// Case texts: at most this much is read, and inflated.
constexpr quint64 kMaxTextBytes = 8ull * 1024 * 1024;
constexpr size_t kMaxInflatedText = 16u * 1024 * 1024;
// More files than this in a folder: the progress is shown.
constexpr int kProgressAbove = 100;
constexpr int kProgressStep = 50;
// Above this many files, E01 segments are numbered by their extensions.
constexpr int kSegmentNumberLimit = 65534;
// AFF: members below this size hold metadata only; case texts kept short.
constexpr qint64 kAffPageMemberBytes = 10240;
constexpr quint32 kAffMaxText = 1 << 20;
// A walk longer than this can only be a damaged chain.
constexpr int kMaxWalk = 1 << 20;

quint16 Le16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}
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

// `count` bytes at `offset` of the file, zeros where nothing was read;
// `opened` says whether the file could be read at all.
QByteArray ReadAt(const QString &path, quint64 offset, int count, bool *opened = nullptr)
{
    QByteArray bytes(count, '\0');
    const qint64 got = count > 0 ? platform::ReadFileBytesAt(path, offset, bytes.data(), quint32(count)) : 0;
    if (got < 0)
        bytes.fill('\0');
    if (opened)
        *opened = got >= 0;
    return bytes;
}

const uchar *U(const QByteArray &b)
{
    return reinterpret_cast<const uchar *>(b.constData());
}

QString Tr(const char *text)
{
    return QCoreApplication::translate("ForensicImageParser", text);
}

// The name before the last "." (the whole name without one).
QString BaseName(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QFileInfoList FolderFiles(const QString &path)
{
    return QFileInfo(path).absoluteDir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Shows, advances and hides the folder progress of a parser.
class Progress
{
public:
    Progress(const ForensicImageParser &parser, int files, const char *message, const char *title)
        : m_report(parser.FolderProgress), m_files(files), m_message(Tr(message)), m_title(Tr(title))
    {
        m_shown = m_files > kProgressAbove && m_report;
    }
    // Before the file at `index`.
    void Step(int index) const
    {
        if (!m_shown || index % kProgressStep != 0)
            return;
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents();
        m_report(m_files, index, m_message, m_title);
    }
    void Hide() const
    {
        if (m_shown)
            m_report(m_files, -1, m_message, m_title);
    }

private:
    const std::function<void(int, int, const QString &, const QString &)> &m_report;
    int m_files;
    QString m_message, m_title;
    bool m_shown = false;
};

// --- EWF segment lists ---------------------------------------------------------------------

bool IsEwf1Header(const QByteArray &h)
{
    return std::memcmp(h.constData(), "EVF", 3) == 0;
}
bool IsEwf2Header(const QByteArray &h)
{
    return std::memcmp(h.constData(), "EVF2", 4) == 0;
}

// The segment files of the EWF (`ex01` false) or Ex01 image chosen as
// `path`, number to path, files claiming one number side by side: the
// chosen file alone when its last section closes the set and it is
// segment 1; the same-named files with the signature when it closes a
// later segment or says "next"; none otherwise.
QMultiMap<uint, QString> EwfSegmentList(const ForensicImageParser &parser, const QString &path, bool ex01,
                                        const char *message, const char *title, bool hideAfter)
{
    QMultiMap<uint, QString> list;
    const int headerBytes = ex01 ? kEwf2HeaderBytes : 13;
    const int descriptorBytes = ex01 ? kEwf2DescriptorBytes : kEwfDescriptorBytes;
    bool opened = false;
    const QByteArray head = ReadAt(path, 0, headerBytes, &opened);
    if (!opened || !(ex01 ? IsEwf2Header(head) : IsEwf1Header(head)))
        return list;
    const quint32 chosen = ex01 ? Le32(U(head) + 12) : Le16(U(head) + 9);
    const qint64 size = ForensicImageParser::GetFileSize(path);
    if (size < headerBytes + descriptorBytes)
        return list;
    const QByteArray last = ReadAt(path, quint64(size - descriptorBytes), descriptorBytes);
    bool done = false, next = false;
    if (ex01) {
        done = Le32(U(last)) == 15;
        next = Le32(U(last)) == 13;
    } else {
        done = qstrncmp(last.constData(), "done", 4) == 0;
        next = qstrncmp(last.constData(), "next", 4) == 0;
    }
    if (done && chosen == 1) {
        list.insert(1, QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        return list;
    }
    if (!(done && chosen > 1) && !next)
        return list;

    const QString base = BaseName(QFileInfo(path).fileName());
    const QFileInfoList files = FolderFiles(path);
    const Progress progress(parser, files.size(), message, title);
    auto candidate = [&](const QFileInfo &file) {
        const QString name = file.fileName();
        return name.contains(QLatin1Char('.')) && BaseName(name).compare(base, Qt::CaseInsensitive) == 0;
    };
    if (ex01 || files.size() <= kSegmentNumberLimit) {
        for (int i = 0; i < files.size(); ++i) {
            progress.Step(i);
            if (!candidate(files.at(i)))
                continue;
            const QString file = QDir::cleanPath(files.at(i).absoluteFilePath());
            const QByteArray h = ReadAt(file, 0, headerBytes);
            if (ex01 ? IsEwf2Header(h) : IsEwf1Header(h))
                list.insert(ex01 ? Le32(U(h) + 12) : Le16(U(h) + 9), file);
        }
    } else {
        // Too many files for 16-bit numbers: the series of the extensions.
        char series = 0;
        for (int i = 0; i < files.size() && !series; ++i) {
            progress.Step(i);
            const QString name = files.at(i).fileName();
            const QString extension = name.mid(qMax(0, name.lastIndexOf(QLatin1Char('.'))));
            if (extension.contains(QLatin1String(".e01"), Qt::CaseInsensitive))
                series = 'E';
            else if (extension.contains(QLatin1String(".s01"), Qt::CaseInsensitive))
                series = 'S';
        }
        for (int i = 0; series && i < files.size(); ++i) {
            progress.Step(i);
            const QString file = QDir::cleanPath(files.at(i).absoluteFilePath());
            if (candidate(files.at(i)) && IsEwf1Header(ReadAt(file, 0, headerBytes)))
                list.insert(ForensicImageParser::SegmentNumberFromExtension(file, series), file);
        }
    }
    if (hideAfter || list.isEmpty() || !list.contains(1))
        progress.Hide();
    return list;
}

// The size in bytes of the files a segment list names, when it names more than one.
void AddFragmentRows(QMap<QString, QString> &details, const QList<QString> &files)
{
    if (files.size() <= 1)
        return;
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += qMax<qint64>(QFileInfo(file).size(), 0);
    details.insert(QStringLiteral("fragmentsCnt"), QString::number(files.size()));
    details.insert(QStringLiteral("fragmentsSize"), QString::number(bytes));
}

// --- First chunks --------------------------------------------------------------------------

// The first 32768 bytes a stored first chunk gives: inflated when it is
// compressed (zlib, or bzip2 for an Ex01 set of that method).
QByteArray FirstChunkBytes(const QByteArray &stored, bool compressed, bool bzip2)
{
    if (!compressed)
        return stored.left(kFirstChunkBytes);
    QByteArray out;
    if (bzip2) {
        out.resize(kFirstChunkBytes);
        bz_stream stream;
        std::memset(&stream, 0, sizeof stream);
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
            return {};
        stream.next_in = const_cast<char *>(stored.constData());
        stream.avail_in = unsigned(stored.size());
        stream.next_out = out.data();
        stream.avail_out = unsigned(out.size());
        int status = BZ_OK;
        while (status == BZ_OK && stream.avail_out > 0 && stream.avail_in > 0)
            status = BZ2_bzDecompress(&stream);
        const int produced = kFirstChunkBytes - int(stream.avail_out);
        BZ2_bzDecompressEnd(&stream);
        if (status != BZ_OK && status != BZ_STREAM_END)
            return {};
        out.resize(produced);
        return out;
    }
    const ZlibOutcome outcome = ZlibDecompress(stored.constData(), size_t(stored.size()), kFirstChunkBytes, out);
    return outcome == ZlibOutcome::Complete || outcome == ZlibOutcome::Full || outcome == ZlibOutcome::CutShort
               ? out.left(kFirstChunkBytes)
               : QByteArray();
}

quint8 LayoutOfChunk(const QByteArray &first)
{
    return ImageLayoutOf(first.left(1024), false);
}

// E01 and S01: segment 1's chain to its first table, and the layout of
// the chunk its first entry names. Unreadable or ending early: 7.
quint8 EwfFirstChunkLayout(const QString &path)
{
    constexpr quint8 volume = DriveKindVolumeImage;
    const qint64 size = ForensicImageParser::GetFileSize(path);
    bool s01 = false;
    qint64 sectors = 0; // the "sectors" section before the table, 0: none
    qint64 position = 13;
    for (int walked = 0; walked < kMaxWalk && position <= size; ++walked) {
        bool opened = false;
        const QByteArray d = ReadAt(path, quint64(position), kEwfDescriptorBytes + 32, &opened);
        if (!opened)
            return volume;
        const QByteArray type = QByteArray(d.constData(), int(qstrnlen(d.constData(), 16)));
        const quint64 next = Le64(U(d) + 16), sectionSize = Le64(U(d) + 24);
        if (type == "volume" || type == "disk") {
            if (sectionSize >= 1 && ForensicImageParser::HasSmartSignature(path, quint64(position), sectionSize))
                s01 = true;
        } else if (type == "sectors") {
            sectors = position;
        } else if (type == "table") {
            const quint32 count = Le32(U(d) + kEwfDescriptorBytes);
            const quint64 headerBase = Le64(U(d) + kEwfDescriptorBytes + 8);
            const quint32 e1 = Le32(U(d) + 100), e2 = Le32(U(d) + 104);
            const quint64 o1 = e1 & 0x7FFFFFFFu;
            const bool compressed = e1 & 0x80000000u;
            // Where the entries count from, as the reader takes it.
            quint64 base = 0;
            if (s01)
                base = 0;
            else if (headerBase != 0 && headerBase < quint64(size))
                base = headerBase;
            else if (sectors > 0 && qMax<quint64>(o1, kEwfDescriptorBytes) < quint64(sectors))
                base = o1 >= 1 && o1 <= quint64(kEwfDescriptorBytes) ? quint64(sectors)
                                                                     : quint64(sectors) + kEwfDescriptorBytes;
            const quint64 at = base + o1;
            quint64 stored = kFirstChunkBytes;
            if (compressed) {
                const quint64 end = count >= 2 ? base + (e2 & 0x7FFFFFFFu) : quint64(position);
                if (end <= at || end - at > quint64(kChunkBufferBytes))
                    return volume; // a chunk that large is not read
                stored = end - at;
            }
            const QByteArray chunk = ReadAt(path, at, int(stored));
            return LayoutOfChunk(FirstChunkBytes(chunk, compressed, false));
        }
        // Any other section is passed over while the chain moves on.
        if (gApp.ScanStopRequested.load() || next <= quint64(position) || next > quint64(size))
            return volume;
        position = qint64(next);
    }
    return volume;
}

bool KnownEwf2Section(quint32 type)
{
    return (type >= 1 && type <= 16) || (type >= 32 && type <= 35);
}

// Ex01: the first sector-data section of segment 1 in file order (the
// last one met walking back), and the layout of its table's first chunk.
quint8 Ewf2FirstChunkLayout(const QString &path)
{
    constexpr quint8 volume = DriveKindVolumeImage;
    const qint64 size = ForensicImageParser::GetFileSize(path);
    const bool bzip2 = Le16(U(ReadAt(path, 10, 2))) == 2;
    qint64 firstData = -1;
    qint64 position = size - kEwf2DescriptorBytes;
    for (int walked = 0; walked < kMaxWalk && position >= kEwf2HeaderBytes; ++walked) {
        bool opened = false;
        const QByteArray d = ReadAt(path, quint64(position), kEwf2DescriptorBytes, &opened);
        const quint32 type = Le32(U(d));
        if (!opened || !KnownEwf2Section(type) || gApp.ScanStopRequested.load())
            break;
        if (type == 3)
            firstData = position;
        const quint64 previous = Le64(U(d) + 8);
        if (previous < quint64(kEwf2HeaderBytes) || previous >= quint64(position))
            break;
        position = qint64(previous);
    }
    if (firstData < 0 || gApp.ScanStopRequested.load())
        return volume;
    bool opened = false;
    const QByteArray entry = ReadAt(path, quint64(firstData) + 96, 16, &opened);
    if (!opened)
        return volume;
    const quint64 offset = Le64(U(entry));
    const quint32 stored = Le32(U(entry) + 8), flags = Le32(U(entry) + 12);
    if (flags == 5 || stored == 0 || stored > quint32(kChunkBufferBytes))
        return volume; // a pattern chunk (no sectors of a table) or one too large
    return LayoutOfChunk(FirstChunkBytes(ReadAt(path, offset, int(stored)), flags == 1, bzip2));
}

// The first file numbered 1 in `list` whose header passes, its path
// (empty: none); `numbered` says whether any file has number 1.
QString SegmentOne(const QMultiMap<uint, QString> &list, bool ex01, bool *numbered = nullptr)
{
    const QList<QString> ones = list.values(1);
    if (numbered)
        *numbered = !ones.isEmpty();
    for (const QString &file : ones) {
        const QByteArray h = ReadAt(file, 0, 4);
        if (ex01 ? IsEwf2Header(h) : IsEwf1Header(h))
            return file;
    }
    return {};
}

// --- AFF -----------------------------------------------------------------------------------

struct AffFragment {
    uint number;
    QString path;
    qint64 size;
};

// The numbered "file_" files of the AFF set `path` belongs to, in
// ascending number, with their sizes.
QList<AffFragment> AffFragments(const QString &path)
{
    QList<AffFragment> fragments;
    const QMap<uint, QString> members = ForensicImageParser::AffSetMembers(path);
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        fragments.push_back({it.key(), it.value(), qMax<qint64>(QFileInfo(it.value()).size(), 0)});
    return fragments;
}

// The key an AFF case segment's text goes under ("" when none).
QString AffCaseKey(const QByteArray &name)
{
    static const struct {
        const char *segment, *key;
    } keys[] = {{"case_num", "c"},         {"ad_evidence_num", "n"}, {"acquisition_tecnician", "e"},
                {"ad_unique_desc", "a"},   {"acquisition_notes", "t"}, {"acquisition_date", "m"},
                {"creator", "av"},         {"acquisition_device", "ov"}};
    for (const auto &k : keys)
        if (name == k.segment)
            return QLatin1String(k.key);
    return {};
}

void AddAffSizeRows(QMap<QString, QString> &details, quint64 bytes)
{
    details.insert(QStringLiteral("mdsize"), GlobalApp::FormatSize(bytes));
    details.insert(QStringLiteral("md"), QStringLiteral("Fixed Disk"));
    details.insert(QStringLiteral("bpsect"), QStringLiteral("512"));
    details.insert(QStringLiteral("nsect"), QString::number(bytes / 512));
}

} // namespace

// --- Verification --------------------------------------------------------------------------

quint8 ForensicImageParser::VerifyFragments(int type, const QString &path)
{
    constexpr quint8 unusable = 0, volume = DriveKindVolumeImage;
    switch (type) {
    case ForensicImageEwf:
    case ForensicImageEwf2: {
        const bool ex01 = type == ForensicImageEwf2;
        const QMultiMap<uint, QString> list =
            EwfSegmentList(*this, path, ex01, "Verifying all fragments.", "Verifying", false);
        bool numbered = false;
        const QString one = SegmentOne(list, ex01, &numbered);
        if (!numbered)
            return unusable;
        if (one.isEmpty() || gApp.ScanStopRequested.load())
            return volume;
        return ex01 ? Ewf2FirstChunkLayout(one) : EwfFirstChunkLayout(one);
    }
    case ForensicImageAff: {
        if (!IsSplitAffImage(path))
            return quint8(DetectAffImageLayout(path));
        const QList<AffFragment> fragments = AffFragments(path);
        return fragments.isEmpty() ? volume : quint8(DetectAffImageLayout(fragments.front().path));
    }
    case ForensicImageSplitRaw:
    case ForensicImageRawImg:
    case ForensicImageRawBin:
        return ImageLayoutOf(ReadAt(path, 0, 1024), false);
    default:
        return volume;
    }
}

// --- Raw images ----------------------------------------------------------------------------

void ForensicImageParser::GetRawImageDetails(int type, const QString &path)
{
    QMap<QString, QString> &details = type == ForensicImageRawImg   ? ImgDetails
                                      : type == ForensicImageRawBin ? BinDetails
                                                                    : DdDetails;
    details.clear();
    DetailSegmentFiles.clear();
    MediaSize = 0;
    DetailNotices = CheckImage(type, path);
    const QString base = BaseName(QFileInfo(path).fileName());
    const QString token = type == ForensicImageRawImg ? QStringLiteral("IMG") : QStringLiteral("BIN");
    const QFileInfoList files = FolderFiles(path);
    const Progress progress(*this, files.size(), "Verifying all fragments.", "Verifying");
    uint listed = 0;
    for (int i = 0; i < files.size(); ++i) {
        progress.Step(i);
        const QString name = files.at(i).fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.left(dot).compare(base, Qt::CaseInsensitive) != 0)
            continue;
        const QString extension = name.mid(dot + 1);
        const QString file = QDir::cleanPath(files.at(i).absoluteFilePath());
        if (type == ForensicImageSplitRaw) {
            // Digits only, as the reader numbers them: ".001" is fragment 1.
            bool digits = !extension.isEmpty();
            for (QChar c : extension)
                digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            bool ok = false;
            const uint number = extension.toUInt(&ok);
            if (digits)
                DetailSegmentFiles.insert(ok ? number : 0, file);
        } else if (extension.contains(token, Qt::CaseInsensitive)) {
            DetailSegmentFiles.insert(++listed, file);
        }
    }
    progress.Hide();
    // The sectors of the fragments that take part (a later file with the
    // number of an earlier one replaces it, as in the reader).
    quint64 sectors = 0;
    for (const QString &file : DetailSegmentFiles)
        sectors += quint64(GetFileSize(file)) / 512;
    if (DetailSegmentFiles.contains(1))
        ListRawImageVolumes(details, DetailSegmentFiles.value(1), sectors);
    AddFragmentRows(details, DetailSegmentFiles.values());
    MediaSize = qint64(qMin<quint64>(sectors, quint64(1) << 53) * 512);
    DetailSegmentFiles.clear();
}

void ForensicImageParser::ListRawImageVolumes(QMap<QString, QString> &details, const QString &path, quint64 sectors)
{
    const QByteArray head = ReadAt(path, 0, 1024);
    const uchar *b = U(head);
    const bool signature = b[510] == 0x55 && b[511] == 0xAA;
    if (!signature && std::memcmp(b + 32, "NXSB", 4) == 0)
        return; // an APFS container with no boot signature before it: nothing said
    QString fileSystem;
    const bool disk = signature && ImageLayoutOf(head, true) == DriveKindDiskImage;
    if (!disk) {
        const QByteArray boot = head.left(512);
        const int jump = quint8(boot.at(1));
        const QByteArray fatText = jump >= 6 ? boot.mid(jump - 6, 5) : QByteArray();
        if (std::memcmp(b + 3, "NTFS", 4) == 0)
            fileSystem = QStringLiteral("NTFS");
        else if (std::memcmp(b + 3, "EXFAT", 5) == 0)
            fileSystem = QStringLiteral("ExFAT");
        else if (fatText.toUpper().contains("FAT32"))
            fileSystem = QStringLiteral("FAT32");
        else if (fatText.toUpper().contains("FAT16"))
            fileSystem = QStringLiteral("FAT16");
        else {
            const QByteArray hfs = ReadAt(path, 1024, 512);
            if (hfs.startsWith("H+") || hfs.startsWith("HX")) {
                fileSystem = QStringLiteral("HFS+");
            } else if (ReadAt(path, 0, 4096).mid(32, 4) == "NXSB") {
                ApfsContainerProbe &prober = ApfsProber();
                prober.Reset(1, int(quint8(ImageType)));
                if (prober.ProbeContainer(0, 0, path, 1)) {
                    for (const ApfsVolumeRecord *v = prober.VolumeList; v; v = v->next)
                        if (v->role == ApfsRoleNone || v->role == ApfsRoleData || v->role == ApfsRoleBackup)
                            fileSystem = QStringLiteral("APFS");
                    ++prober.ContainerCount;
                    prober.FreeVolumeList();
                }
            }
        }
        if (fileSystem.isEmpty())
            return;
        details.insert(QStringLiteral("filesystem"), fileSystem);
    }
    details.insert(QStringLiteral("stsect"), QStringLiteral("0"));
    details.insert(QStringLiteral("endsect"), QString::number(sectors));
    details.insert(QStringLiteral("path"), path);
    details.insert(QStringLiteral("name"), QFileInfo(path).fileName());
    details.insert(QStringLiteral("type"), disk ? Tr("Disk Image") : Tr("Volume Image"));
    details.insert(QStringLiteral("bpsect"), QStringLiteral("512"));
    details.insert(QStringLiteral("nsect"), QString::number(sectors));
    details.insert(QStringLiteral("mdsize"), GlobalApp::FormatSize(sectors * 512));
}

// --- EWF and Ex01 details ------------------------------------------------------------------

void ForensicImageParser::GetEwfDetails(const QString &path)
{
    EwfDetails.clear();
    MediaSize = 0;
    const QMultiMap<uint, QString> list =
        EwfSegmentList(*this, path, false, "Searching Forensic Image Details.", "Searching", true);
    const QString one = SegmentOne(list, false);
    bool headerRead = false;
    // One segment's chain: segment 1's case text and geometry, and the
    // stored digests of whichever segment holds them (the last, in a set).
    auto walk = [&](const QString &file, bool first) {
        const qint64 size = GetFileSize(file);
        qint64 position = 13;
        for (int walked = 0; walked < kMaxWalk && position <= size && !gApp.ScanStopRequested.load(); ++walked) {
            bool opened = false;
            const QByteArray d = ReadAt(file, quint64(position), kEwfDescriptorBytes, &opened);
            if (!opened)
                break;
            const QByteArray type = QByteArray(d.constData(), int(qstrnlen(d.constData(), 16)));
            const quint64 next = Le64(U(d) + 16), sectionSize = Le64(U(d) + 24);
            const quint64 dataAt = quint64(position) + kEwfDescriptorBytes;
            const quint64 dataBytes = sectionSize > quint64(kEwfDescriptorBytes) ? sectionSize - kEwfDescriptorBytes : 0;
            if (type == "next" || type == "done")
                break;
            if (first && type.startsWith("header")) {
                if (!headerRead)
                    ParseEwfHeaderText(file, dataAt, dataBytes);
                headerRead = true;
            } else if (first && (type == "volume" || type == "disk")) {
                ReadEwfVolumeGeometry(file, dataAt, dataBytes);
            } else if (type == "digest") {
                ReadEwfDigest(file, dataAt, dataBytes);
            } else if (type == "hash") {
                ReadEwfHash(file, dataAt, dataBytes);
            }
            // Other sections (tables, sectors, "xheader", "xhash" ...) are
            // passed over while the chain moves forward.
            if (next <= quint64(position) || next > quint64(size))
                break;
            position = qint64(next);
        }
    };
    if (!one.isEmpty())
        walk(one, true);
    // The other segments from the last back, until both digests are known.
    const QList<uint> numbers = list.uniqueKeys();
    for (int i = numbers.size() - 1; i >= 0 && !gApp.ScanStopRequested.load(); --i) {
        if (!EwfDetails.value(QStringLiteral("MD5Hash")).isEmpty() && !EwfDetails.value(QStringLiteral("SHA1Hash")).isEmpty())
            break;
        if (numbers.at(i) == 1)
            continue;
        for (const QString &file : list.values(numbers.at(i)))
            walk(file, false);
    }
    AddFragmentRows(EwfDetails, list.values());
    DetailNotices = CheckImage(ForensicImageEwf, path);
}

void ForensicImageParser::GetEwf2Details(const QString &path)
{
    EwfDetails.clear();
    MediaSize = 0;
    DetailNotices = CheckImage(ForensicImageEwf2, path);
    const QMultiMap<uint, QString> list =
        EwfSegmentList(*this, path, true, "Searching Forensic Image Details.", "Searching", true);
    // Walks a segment back from its end; whether it met a section read.
    auto walk = [this](const QString &file, bool withHashes) {
        bool found = false;
        qint64 position = GetFileSize(file) - kEwf2DescriptorBytes;
        for (int walked = 0; walked < kMaxWalk && position >= kEwf2HeaderBytes && !gApp.ScanStopRequested.load();
             ++walked) {
            bool opened = false;
            const QByteArray d = ReadAt(file, quint64(position), kEwf2DescriptorBytes, &opened);
            if (!opened)
                break;
            const quint32 type = Le32(U(d));
            const quint64 previous = Le64(U(d) + 8), dataBytes = Le64(U(d) + 16);
            // The data lie before the descriptor, after the one before it.
            const quint64 dataAt = previous ? previous + kEwf2DescriptorBytes : quint64(kEwf2HeaderBytes);
            const bool fits = dataBytes <= quint64(position) && dataAt <= quint64(position);
            if (fits && type == 1) {
                found = true;
                ParseEwf2InfoText(file, quint64(position) - dataBytes, dataBytes);
            } else if (fits && type == 2) {
                found = true;
                ParseEwf2InfoText(file, dataAt, dataBytes);
            } else if (fits && withHashes && (type == 8 || type == 9)) {
                found = true;
                ReadEwf2Hash(file, dataAt, dataBytes, type == 8 ? QStringLiteral("MD5") : QStringLiteral("SHA1"));
            }
            if (previous < quint64(kEwf2HeaderBytes) || previous >= quint64(position))
                break;
            position = qint64(previous);
        }
        return found;
    };
    // The last segment: the one numbered as many as the list holds.
    const uint count = uint(list.size());
    QString last;
    for (const QString &file : list.values(count))
        if (last.isEmpty() && IsEwf2Header(ReadAt(file, 0, 4)))
            last = file;
    const bool found = !last.isEmpty() && walk(last, true);
    if (!found) {
        EwfDetails.insert(QStringLiteral("auth"), Tr("Partial corrupted"));
        const QString one = SegmentOne(list, true);
        if (!one.isEmpty())
            walk(one, false);
    }
    AddFragmentRows(EwfDetails, list.values());
}

void ForensicImageParser::ParseEwfHeaderText(const QString &path, quint64 offset, quint64 bytes)
{
    const int n = int(qMin(bytes, kMaxTextBytes));
    const QByteArray packed = ReadAt(path, offset, n);
    QByteArray text;
    const ZlibOutcome outcome = ZlibDecompress(packed.constData(), size_t(packed.size()), kMaxInflatedText, text);
    if (outcome == ZlibOutcome::Damaged || outcome == ZlibOutcome::NoDecoder)
        return;
    ParseCaseText(text, false, EwfDetails);
}

void ForensicImageParser::ParseEwf2InfoText(const QString &path, quint64 offset, quint64 bytes)
{
    const int n = int(qMin(bytes, kMaxTextBytes));
    const QByteArray packed = ReadAt(path, offset, n);
    QByteArray text;
    const ZlibOutcome outcome = ZlibDecompress(packed.constData(), size_t(packed.size()), kMaxInflatedText, text);
    if (outcome == ZlibOutcome::Damaged || outcome == ZlibOutcome::NoDecoder)
        return;
    ParseCaseText(text, true, EwfDetails);
}

void ForensicImageParser::ParseCaseText(const QByteArray &inflated, bool ex01, QMap<QString, QString> &into)
{
    const bool utf16 = inflated.size() >= 2 && quint8(inflated[0]) == 0xFF && quint8(inflated[1]) == 0xFE;
    const QString text = utf16 ? QString::fromUtf16(reinterpret_cast<const ushort *>(inflated.constData() + 2),
                                                    (inflated.size() - 2) / 2)
                               : QString::fromUtf8(inflated);
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A line ends with "\n" or "\r\n"; the tabs of empty values stay.
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (lines.size() < 4)
        return;
    const QStringList keys = lines.at(2).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    const QStringList values = lines.at(3).split(QLatin1Char('\t'));
    const QLatin1String dateA(ex01 ? "at" : "m"), dateB(ex01 ? "tt" : "u");
    quint64 bytesPerSector = 0;
    qint64 sectors = 0;
    for (int i = 0; i < keys.size() && i < values.size(); ++i) {
        const QString key = keys.at(i).trimmed();
        QString value = values.at(i);
        if (key == dateA || key == dateB) {
            QDateTime when;
            // Seconds since 1970 (Ex01, and the Linen formats' header),
            // else "year month day hour minute second".
            bool ok = false;
            const quint64 seconds = value.trimmed().toULongLong(&ok);
            if (ok) {
                // Beyond the year 9999 no date can be written.
                if (seconds < 253402300800ull)
                    when = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime);
            } else {
                const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                quint16 field[6] = {};
                bool ok = parts.size() >= 6;
                for (int f = 0; ok && f < 6; ++f) {
                    const uint v = parts.at(f).toUInt(&ok);
                    ok = ok && v <= 0xFFFF;
                    field[f] = quint16(v);
                }
                if (ok)
                    when = QDateTime(QDate(field[0], field[1], field[2]), QTime(field[3], field[4], field[5]));
            }
            value = when.isValid() ? QLocale::c().toString(when, QStringLiteral("MMM dd, yyyy hh:mm AP")) : QString();
        }
        if (ex01) {
            bool ok = false;
            if (key == QLatin1String("bp") && !value.isEmpty())
                bytesPerSector = value.toUInt(&ok);
            if (key == QLatin1String("ts") && !value.isEmpty())
                sectors = value.toLongLong(&ok);
            if (bytesPerSector && sectors > 0 && quint64(sectors) <= (quint64(1) << 62) / bytesPerSector) {
                const quint64 product = bytesPerSector * quint64(sectors);
                into.insert(QStringLiteral("mdsize"), GlobalApp::FormatSize(product));
                MediaSize = qint64(product);
            }
        }
        into.insert(key, value);
    }
}

void ForensicImageParser::ReadEwfVolumeGeometry(const QString &path, quint64 offset, quint64 bytes)
{
    if (bytes < 24)
        return;
    const QByteArray v = ReadAt(path, offset, 24);
    const quint32 perSector = Le32(U(v) + 12);
    const quint64 sectors = Le64(U(v) + 16);
    EwfDetails.insert(QStringLiteral("bpsect"), QString::number(perSector));
    EwfDetails.insert(QStringLiteral("nsect"), QString::number(sectors));
    const quint64 product = perSector && sectors > (quint64(1) << 62) / perSector ? quint64(1) << 62
                                                                                   : sectors * perSector;
    EwfDetails.insert(QStringLiteral("mdsize"), GlobalApp::FormatSize(product));
    MediaSize = qint64(product);
}

void ForensicImageParser::ReadEwfDigest(const QString &path, quint64 offset, quint64 bytes)
{
    if (bytes < 36)
        return;
    const QByteArray d = ReadAt(path, offset, 36);
    if (EwfDetails.value(QStringLiteral("MD5Hash")).isEmpty())
        EwfDetails.insert(QStringLiteral("MD5Hash"), QString::fromLatin1(d.left(16).toHex().toUpper()));
    if (EwfDetails.value(QStringLiteral("SHA1Hash")).isEmpty())
        EwfDetails.insert(QStringLiteral("SHA1Hash"), QString::fromLatin1(d.mid(16, 20).toHex().toUpper()));
}

void ForensicImageParser::ReadEwfHash(const QString &path, quint64 offset, quint64 bytes)
{
    if (bytes < 16 || !EwfDetails.value(QStringLiteral("MD5Hash")).isEmpty())
        return;
    EwfDetails.insert(QStringLiteral("MD5Hash"), QString::fromLatin1(ReadAt(path, offset, 16).toHex().toUpper()));
}

void ForensicImageParser::ReadEwf2Hash(const QString &path, quint64 offset, quint64 bytes, const QString &algorithm)
{
    // The MD5 and SHA-1 sections each begin with their digest.
    const bool md5 = algorithm.compare(QLatin1String("MD5"), Qt::CaseInsensitive) == 0;
    const int length = md5 ? 16 : 20;
    if (bytes < quint64(length))
        return;
    EwfDetails.insert(md5 ? QStringLiteral("MD5Hash") : QStringLiteral("SHA1Hash"),
                      QString::fromLatin1(ReadAt(path, offset, length).toHex().toUpper()));
}

// --- AFF details ---------------------------------------------------------------------------

void ForensicImageParser::GetAffDetails(const QString &path)
{
    AffDetails.clear();
    MediaSize = 0;
    DetailNotices = CheckImage(ForensicImageAff, path);
    QString sizedFile = path; // where "imagesize" is looked for when the walk missed it
    QList<AffFragment> pages;
    if (!IsSplitAffImage(path)) {
        ReadAffCaseSegments(path);
    } else {
        const QList<AffFragment> fragments = AffFragments(path);
        bool read = false;
        for (const AffFragment &f : fragments)
            if (f.size < kAffPageMemberBytes && !read)
                read = ReadAffCaseSegments(f.path);
        for (const AffFragment &f : fragments)
            if (f.size >= kAffPageMemberBytes)
                pages.push_back(f);
        if (!pages.isEmpty()) {
            sizedFile = pages.back().path;
            if (!read)
                ReadAffCaseSegments(sizedFile);
        }
    }
    quint64 bytes = 0;
    if (!AffDetails.contains(QStringLiteral("mdsize")) && ReadAffImageSize(sizedFile, bytes)) {
        AddAffSizeRows(AffDetails, bytes);
        MediaSize = qint64(qMin<quint64>(bytes, quint64(1) << 62));
    }
    if (pages.size() >= 2) {
        qint64 total = 0;
        for (const AffFragment &f : pages)
            total += f.size;
        AffDetails.insert(QStringLiteral("fragmentsCnt"), QString::number(pages.size()));
        AffDetails.insert(QStringLiteral("fragmentsSize"), QString::number(total));
    }
}

bool ForensicImageParser::ReadAffCaseSegments(const QString &path)
{
    AffDetails.clear();
    if (!ReadAt(path, 0, 4).startsWith("AFF"))
        return false;
    const qint64 size = GetFileSize(path);
    if (size < 8 + 16 + 8)
        return false;
    qint64 position = size - qint64(Be32(U(ReadAt(path, quint64(size - 4), 4))));
    bool pagePassed = false;
    for (int walked = 0; walked < kMaxWalk && position >= 8 && position + 16 <= size; ++walked) {
        bool opened = false;
        const QByteArray header = ReadAt(path, quint64(position), 16, &opened);
        if (!opened || std::memcmp(header.constData(), "AFF\0", 4) != 0)
            return false;
        const quint32 nameBytes = Be32(U(header) + 4), dataBytes = Be32(U(header) + 8);
        if (nameBytes == 0 || nameBytes > 32)
            return false;
        const QByteArray name = ReadAt(path, quint64(position) + 16, int(nameBytes));
        const quint64 dataAt = quint64(position) + 16 + nameBytes;
        const bool page = name.startsWith("page") && name != "pagesize";
        const QString key = AffCaseKey(name);
        if (!key.isEmpty()) {
            QByteArray text = ReadAt(path, dataAt, int(qMin(dataBytes, kAffMaxText)));
            const int zero = text.indexOf('\0');
            if (zero >= 0)
                text.truncate(zero);
            AffDetails.insert(key, QString::fromUtf8(text));
            if (name == "case_num")
                return true;
        } else if (name == "imagesize") {
            if (dataBytes < 8)
                return false;
            const QByteArray q = ReadAt(path, dataAt, 8);
            const quint64 bytes = quint64(Be32(U(q))) | quint64(Be32(U(q) + 4)) << 32;
            AddAffSizeRows(AffDetails, bytes);
            MediaSize = qint64(qMin<quint64>(bytes, quint64(1) << 62));
        } else if (page) {
            if (pagePassed)
                return false; // the walk passes one page at most
            pagePassed = true;
        } else {
            return false;
        }
        // The segment before: its total length stands just before this one.
        if (position < 12)
            return false;
        const quint32 length = Be32(U(ReadAt(path, quint64(position - 4), 4)));
        if (length == 0 || qint64(length) > position)
            return false;
        position -= qint64(length);
    }
    return false;
}
