// The E01 (Expert Witness Format, version 1) writers of the case job: one
// segment file or a chain of them, each chunk of 32 KiB stored raw (with its
// Adler-32) or deflated, indexed by sectors / table / table2 groups.
//
// Segment file: file header (13 bytes), then sections, each opened by a
// 76-byte descriptor whose "next" field points at the next descriptor.
//   single file: header header volume|disk {sectors table table2}... digest
//                hash data done
//   chain:       first: header header volume {groups} next; later ones:
//                data {groups} next; the last ends digest hash done
// Every write is checked; a failed write or compression ends the case with
// that outcome, and the chain is still closed as after a stop (open table
// written, volume data rewritten with what was stored, closing sections),
// so the image holds and verifies exactly the part written.
#include "forensic/engine/ForensicCreateCase.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "core/ZlibInflate.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "forensic/engine/CaseHasher.h"
#include "platform/SystemInfo.h"

#include <zlib.h>

#include <atomic>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace {

constexpr qint64 kDescriptorBytes = 76;
constexpr qint64 kVolumeDataBytes = 1052;
constexpr qint64 kVolumeSectionBytes = kDescriptorBytes + kVolumeDataBytes;
// Descriptor, table header and the entries' checksum of a table section.
constexpr qint64 kTableFixedBytes = 104;
constexpr qint64 kDigestSectionBytes = 156;
constexpr qint64 kHashSectionBytes = 112;
// Room kept at the end of a segment before a chunk: a table pair of a few
// entries and the next section.
constexpr qint64 kSegmentReserve = 296;
// Where the data section of a later segment keeps its volume data.
constexpr qint64 kSegmentDataPayload = 13 + kDescriptorBytes;

void PutAdler(char *at, const char *from, std::size_t bytes)
{
    WriteLittleEndian32(at, ZlibAdler32(from, bytes));
}

// A digest from its hex text, `width` bytes (zeros when missing).
QByteArray DigestBytes(const std::vector<ImageHashResult> &results, quint8 code, int width)
{
    QByteArray bytes;
    for (const ImageHashResult &r : results) {
        if (r.code == code)
            bytes = QByteArray::fromHex(r.acquisition);
    }
    bytes.resize(width);
    return bytes;
}

// Threads that may deflate the chunks of a block at once: the CPUs this
// process may use, at most 8.
int DeflateThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return qBound(1, cpus, 8);
}

} // namespace

QString ForensicCreateCase::SegmentExtension(quint32 n)
{
    if (n == 0)
        return {};
    if (n < 10)
        return QStringLiteral(".E0") + QString::number(n);
    if (n < 100 || n > 14971)
        return QStringLiteral(".E") + QString::number(n);
    const quint32 k = n - 100;
    QString text = QStringLiteral(".");
    text += QChar(char16_t(u'E' + k / 676));
    text += QChar(char16_t(u'A' + (k / 26) % 26));
    text += QChar(char16_t(u'A' + k % 26));
    return text;
}

QByteArray ForensicCreateCase::DeflateBlock(const char *data, qint64 bytes, int level)
{
    uLongf length = compressBound(uLong(bytes));
    QByteArray out(int(length + 4), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(data), uLong(bytes),
                  level)
        != Z_OK)
        throw std::runtime_error("Compression failed");
    PutAdler(out.data() + length, data, std::size_t(bytes));
    out.resize(int(length + 4));
    return out;
}

QString ForensicCreateCase::OsVersionText()
{
    const platform::SystemInfo &system = platform::System();
    return (system.SystemName() + QLatin1Char(' ') + system.SystemVersion()).trimmed();
}

QByteArray ForensicCreateCase::E01HeaderText(const ForensicImagingOptions &o, const QDateTime &when)
{
    const QPair<const char *, QString> fields[] = {
        {"m", when.toString(QStringLiteral("yyyy MM dd hh mm ss"))},
        {"ov", OsVersionText()},
        {"av", ProductVersionText()},
        {"c", o.CaseNumber},
        {"n", o.EvidenceNumber},
        {"e", o.ExaminerName},
        {"a", o.UniqueDescription},
        {"t", o.CaseNotes},
    };
    QByteArrayList keys, values;
    for (const auto &field : fields) {
        if (field.second.isEmpty())
            continue;
        keys << field.first;
        // A tab or line break would end the value for every reader.
        QByteArray value = field.second.toUtf8();
        for (char &ch : value) {
            if (ch == '\t' || ch == '\n' || ch == '\r')
                ch = ' ';
        }
        values << value;
    }
    return "1\nmain\n" + keys.join('\t') + '\n' + values.join('\t') + '\n';
}

QByteArray ForensicCreateCase::E01VolumeData(qint64 sectorCount, quint32 sectorBytes, quint32 chunkSize, bool disk,
                                             quint8 level)
{
    char p[kVolumeDataBytes] = {};
    p[0] = 1;
    // A partial last chunk counts: readers look for every chunk they index.
    const qint64 bytes = sectorCount * qint64(sectorBytes);
    WriteLittleEndian32(p + 4, quint32((bytes + chunkSize - 1) / chunkSize));
    WriteLittleEndian32(p + 8, sectorBytes ? chunkSize / sectorBytes : 0);
    WriteLittleEndian32(p + 12, sectorBytes);
    WriteLittleEndian64(p + 16, quint64(sectorCount));
    p[36] = disk ? 3 : 1;
    // The readers' three compression values: none, fast (levels 1 to 8), best.
    p[52] = char(level == 0 ? 0 : level == 9 ? 2 : 1);
    PutAdler(p + 1048, p, 1048);
    return QByteArray(p, int(kVolumeDataBytes));
}

QByteArray ForensicCreateCase::E01SectionDescriptor(const char *type, quint64 next, quint64 size)
{
    char p[kDescriptorBytes] = {};
    std::strncpy(p, type, 16);
    WriteLittleEndian64(p + 16, next);
    WriteLittleEndian64(p + 24, size);
    PutAdler(p + 72, p, 72);
    return QByteArray(p, int(kDescriptorBytes));
}

QByteArray ForensicCreateCase::E01FileHeader(quint32 segment)
{
    char h[13] = {'E', 'V', 'F', 0x09, 0x0D, 0x0A, char(0xFF), 0x00, 1};
    WriteLittleEndian16(h + 9, quint16(segment <= 65535 ? segment : (segment - 65534) & 0xFFFF));
    return QByteArray(h, 13);
}

void ForensicCreateCase::WriteSingleE01Image()
{
    WriteE01Image(false);
}

void ForensicCreateCase::WriteFragmentedE01Image()
{
    WriteE01Image(true);
}

// One run of an E01 writer.
class E01Writer
{
public:
    E01Writer(ForensicCreateCase &c, bool fragmented)
        : m_case(c), m_o(c.Options()), m_file(c.m_image), m_fragmented(fragmented), m_level(m_o.CompressionLevel),
          m_sectorBytes(c.m_sectorUnits * 512)
    {
        const Drive *evidence = gApp.SelectedDrive;
        m_disk = evidence && (evidence->Kind == DriveKindFixedDisk || evidence->Kind == DriveKindRemovableDisk);
    }

    void Run();

private:
    struct Entry
    {
        qint64 offset = 0;
        bool relative = false;
        quint8 level = 0;
    };

    bool Create(quint32 segment);
    void Fail(CaseOutcome why)
    {
        m_failed = true;
        if (why == CaseOutcome::WriteFailed)
            gApp.ImagingWriteFailed = 1;
        m_case.SetOutcome(why);
    }
    // Writes at the current offset and moves it past the bytes.
    bool Write(const char *data, qint64 bytes);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // Writes at `at` of the open file; the current offset stays.
    bool WriteAt(qint64 at, const QByteArray &bytes);
    QByteArray VolumeData(qint64 sectors) const
    {
        return ForensicCreateCase::E01VolumeData(sectors, m_sectorBytes, m_case.m_chunkSize, m_disk, m_level);
    }
    bool WriteLeadingSections();
    bool CompressBlock(const char *block, qint64 bytes);
    bool StoreChunk(const char *raw, qint64 len, const QByteArray *deflated);
    // The chunks stored since the last read-back, read back from the disk
    // in one read and their data added to m_verified in order.
    void ReadBackPending();
    void WriteTablePair();
    bool SwitchSegment();
    void RewriteVolumeData();
    void WriteClosingSections();
    bool CloseFile();

    ForensicCreateCase &m_case;
    const ForensicImagingOptions &m_o;
    QFile &m_file;
    const bool m_fragmented;
    const quint8 m_level;
    const quint32 m_sectorBytes;
    bool m_disk = false;
    bool m_failed = false;

    qint64 m_offset = 0;        // where the next section or chunk goes
    qint64 m_sectionStart = 0;  // the open sectors section's descriptor
    qint64 m_sectionBytes = 0;  // stored bytes of its chunks
    int m_absolute = 0;         // its entries that are still absolute
    bool m_newSection = true;
    std::vector<Entry> m_entries; // chunk i of the open section
    quint32 m_segment = 1;
    QStringList m_segmentPaths;
    qint64 m_volumeDataAt = 0; // the volume section's payload in the first file
    qint64 m_rawStored = 0;    // evidence bytes stored
    quint64 m_chunksStored = 0;

    std::vector<QByteArray> m_deflated; // the block's chunks, deflated
    std::vector<char> m_staging;
    QByteArray m_readBack, m_inflated;
    // Chunks of the open file not read back yet: where each lies, its
    // stored and its raw length.
    struct Pending
    {
        qint64 at, stored, len;
    };
    std::vector<Pending> m_pending;
    // What the block's chunks read back as: hashed with the block, as the
    // stored chunks are, so that large pieces go to the hashes at once.
    QByteArray m_verified;
};

bool E01Writer::Create(quint32 segment)
{
    m_file.setFileName(m_o.DestinationFolder + QLatin1Char('/') + m_o.CaseName
                       + ForensicCreateCase::SegmentExtension(segment));
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qCWarning(lcForensicCase) << "the image file cannot be created:" << m_file.fileName() << m_file.errorString();
        return false;
    }
    m_segment = segment;
    m_offset = 0;
    m_segmentPaths << m_file.fileName();
    if (m_fragmented)
        m_case.m_fragmentPaths << m_file.fileName();
    return true;
}

bool E01Writer::Write(const char *data, qint64 bytes)
{
    if (!m_file.isOpen() || (m_file.pos() != m_offset && !m_file.seek(m_offset)) || m_file.write(data, bytes) != bytes) {
        qCWarning(lcForensicCase) << "a write to the image failed:" << m_file.fileName() << m_file.errorString();
        Fail(CaseOutcome::WriteFailed);
        return false;
    }
    m_offset += bytes;
    return true;
}

bool E01Writer::WriteAt(qint64 at, const QByteArray &bytes)
{
    const qint64 end = m_offset;
    m_offset = at;
    const bool ok = Write(bytes);
    m_offset = end;
    return ok;
}

bool E01Writer::WriteLeadingSections()
{
    const QByteArray text = ForensicCreateCase::E01HeaderText(m_o, QDateTime::currentDateTime());
    char adler[4];
    PutAdler(adler, text.constData(), std::size_t(text.size()));
    const QByteArray payload = ForensicCreateCase::DeflateBlock(text.constData(), text.size(), m_level) + QByteArray(adler, 4);
    if (!Write(ForensicCreateCase::E01FileHeader(1)))
        return false;
    for (int i = 0; i < 2; ++i) {
        const qint64 size = kDescriptorBytes + payload.size();
        if (!Write(ForensicCreateCase::E01SectionDescriptor("header", quint64(m_offset + size), quint64(size)))
            || !Write(payload))
            return false;
    }
    const qint64 count = qMax<qint64>(m_o.LastSector - m_o.FirstSector, 0);
    if (!Write(ForensicCreateCase::E01SectionDescriptor(m_disk ? "disk" : "volume", quint64(m_offset + kVolumeSectionBytes),
                                                        quint64(kVolumeSectionBytes))))
        return false;
    m_volumeDataAt = m_offset;
    return Write(VolumeData(count));
}

bool E01Writer::CompressBlock(const char *block, qint64 bytes)
{
    const qint64 chunk = m_case.m_chunkSize;
    const int chunks = int((bytes + chunk - 1) / chunk);
    m_deflated.assign(size_t(chunks), QByteArray());
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (;;) {
            const int i = next++;
            if (i >= chunks || failed)
                return;
            try {
                m_deflated[size_t(i)] = ForensicCreateCase::DeflateBlock(block + i * chunk, qMin(chunk, bytes - i * chunk), m_level);
            } catch (const std::exception &e) {
                qCWarning(lcForensicCase) << "chunk" << i << "of the block:" << e.what();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < qMin(DeflateThreads(), chunks); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &t : helpers)
        t.join();
    return !failed;
}

void E01Writer::ReadBackPending()
{
    if (m_pending.empty() || m_failed)
        return;
    // One read from the first chunk's start to the last one's end (the
    // descriptors and tables between them come along).
    const qint64 first = m_pending.front().at;
    const qint64 bytes = m_pending.back().at + m_pending.back().stored - first;
    if (m_readBack.size() < bytes)
        m_readBack.resize(int(bytes));
    if (!m_case.m_readBackFile.Read(m_file.fileName(), m_file.handle(), first, m_readBack.data(), bytes)) {
        qCWarning(lcForensicCase) << "the image could not be read back:" << m_file.fileName();
        m_pending.clear();
        Fail(CaseOutcome::WriteFailed);
        return;
    }
    for (const Pending &p : m_pending) {
        const char *stored = m_readBack.constData() + (p.at - first);
        if (m_level == 0) {
            m_verified.append(stored, int(p.len));
            continue;
        }
        // A chunk that does not inflate misses from the verification hashes,
        // which then tell the mismatch.
        m_inflated.clear();
        const ZlibOutcome outcome = ZlibDecompress(stored, std::size_t(p.stored), std::size_t(p.len), m_inflated);
        if (outcome == ZlibOutcome::Complete || outcome == ZlibOutcome::Full)
            m_verified.append(m_inflated.constData(), int(qMin<qint64>(p.len, m_inflated.size())));
    }
    m_pending.clear();
}

bool E01Writer::StoreChunk(const char *raw, qint64 len, const QByteArray *deflated)
{
    const bool compressed = m_level != 0;
    // Without a size the chain stays one file (as the raw writer keeps
    // one fragment).
    if (m_fragmented && m_o.FragmentSizeBytes > 0) {
        const qint64 expectedEnd = m_offset + (m_newSection ? kDescriptorBytes : 0) + (compressed ? deflated->size() : len);
        if (!(expectedEnd + kSegmentReserve < m_o.FragmentSizeBytes) && !SwitchSegment())
            return false;
    }
    if (m_newSection) {
        m_sectionStart = m_offset;
        char placeholder[kDescriptorBytes] = {'s', 'e', 'c', 't', 'o', 'r', 's'};
        if (!Write(placeholder, kDescriptorBytes))
            return false;
        m_sectionBytes = 0;
        m_absolute = 0;
        m_entries.clear();
        m_newSection = false;
    }
    const qint64 at = m_offset;
    qint64 stored = 0;
    if (compressed) {
        stored = deflated->size();
        if (!Write(*deflated))
            return false;
    } else {
        stored = len + 4;
        m_staging.resize(size_t(stored));
        std::memcpy(m_staging.data(), raw, size_t(len));
        PutAdler(m_staging.data() + len, raw, std::size_t(len));
        if (!Write(m_staging.data(), stored))
            return false;
    }
    if (m_case.m_verification)
        m_pending.push_back({at, stored, len});

    Entry entry;
    entry.level = m_level;
    entry.offset = at;
    if (at <= m_case.m_e01Test.relativeOffsetLimit) {
        ++m_absolute;
    } else {
        // Past 31 bits of offset: the whole section counts from its data.
        const qint64 base = m_sectionStart + kDescriptorBytes;
        entry.offset = at - base;
        entry.relative = true;
        if (m_absolute > 0) {
            for (Entry &e : m_entries) {
                e.offset -= base;
                e.relative = true;
            }
            m_absolute = 0;
        }
    }
    m_entries.push_back(entry);
    m_sectionBytes += stored;
    m_rawStored += len;
    ++m_chunksStored;
    if (m_case.m_e01Test.chunkStored)
        m_case.m_e01Test.chunkStored(m_chunksStored);
    return true;
}

void E01Writer::WriteTablePair()
{
    if (m_newSection)
        return;
    const qint64 n = qint64(m_entries.size());
    if (n == 0) {
        // A section whose first chunk failed: its descriptor goes too.
        m_offset = m_sectionStart;
        m_newSection = true;
        return;
    }
    const qint64 size = kTableFixedBytes + 4 * n;
    std::vector<char> pair(size_t(2 * size), '\0');
    char *t = pair.data() + kDescriptorBytes;
    WriteLittleEndian32(t, quint32(n));
    WriteLittleEndian64(t + 8, m_entries.front().relative ? quint64(m_sectionStart + kDescriptorBytes) : 0);
    PutAdler(t + 20, t, 20);
    char *e = t + 24;
    for (qint64 i = 0; i < n; ++i) {
        const Entry &entry = m_entries[size_t(i)];
        WriteLittleEndian32(e + 4 * i, (quint32(entry.offset) & 0x7FFFFFFFu) | (entry.level != 0 ? 0x80000000u : 0));
    }
    PutAdler(e + 4 * n, e, std::size_t(4 * n));
    std::memcpy(pair.data() + size, pair.data(), size_t(size));
    const QByteArray table = ForensicCreateCase::E01SectionDescriptor("table", quint64(m_offset + size), quint64(size));
    const QByteArray table2 = ForensicCreateCase::E01SectionDescriptor("table2", quint64(m_offset + 2 * size), quint64(size));
    std::memcpy(pair.data(), table.constData(), size_t(kDescriptorBytes));
    std::memcpy(pair.data() + size, table2.constData(), size_t(kDescriptorBytes));
    const qint64 tableAt = m_offset;
    if (Write(pair.data(), qint64(pair.size()))) {
        WriteAt(m_sectionStart, ForensicCreateCase::E01SectionDescriptor("sectors", quint64(tableAt),
                                                                         quint64(kDescriptorBytes + m_sectionBytes)));
    }
    m_entries.clear();
    m_sectionBytes = 0;
    m_absolute = 0;
    m_newSection = true;
}

bool E01Writer::CloseFile()
{
    if (!m_file.isOpen())
        return true;
    ReadBackPending();
    m_case.m_readBackFile.Close();
    // Bytes of a failed write past the end of what the file holds go.
    bool ok = m_file.resize(m_offset);
    ok = m_file.flush() && ::fsync(m_file.handle()) == 0 && ok;
    m_file.close();
    if (!ok || m_file.error() != QFileDevice::NoError) {
        qCWarning(lcForensicCase) << "the image file could not be completed:" << m_file.fileName();
        Fail(CaseOutcome::WriteFailed);
        return false;
    }
    return true;
}

bool E01Writer::SwitchSegment()
{
    // The chunks of this file are read back before it closes.
    ReadBackPending();
    WriteTablePair();
    if (!Write(ForensicCreateCase::E01SectionDescriptor("next", quint64(m_offset), quint64(kDescriptorBytes)))
        || !CloseFile())
        return false;
    if (!Create(m_segment + 1)) {
        Fail(CaseOutcome::WriteFailed);
        return false;
    }
    const qint64 count = qMax<qint64>(m_o.LastSector - m_o.FirstSector, 0);
    if (!Write(ForensicCreateCase::E01FileHeader(m_segment))
        || !Write(ForensicCreateCase::E01SectionDescriptor("data", quint64(13 + kVolumeSectionBytes),
                                                           quint64(kVolumeSectionBytes)))
        || !Write(VolumeData(count)))
        return false;
    m_newSection = true;
    return true;
}

void E01Writer::RewriteVolumeData()
{
    const QByteArray data = VolumeData(m_rawStored / m_sectorBytes);
    for (int i = 0; i < m_segmentPaths.size(); ++i) {
        const qint64 at = i == 0 ? m_volumeDataAt : kSegmentDataPayload;
        if (m_file.isOpen() && m_segmentPaths.at(i) == m_file.fileName()) {
            WriteAt(at, data);
            continue;
        }
        QFile earlier(m_segmentPaths.at(i));
        if (!earlier.open(QIODevice::ReadWrite) || !earlier.seek(at) || earlier.write(data) != data.size()
            || !earlier.flush() || ::fsync(earlier.handle()) != 0) {
            qCWarning(lcForensicCase) << "the volume data could not be rewritten:" << earlier.fileName();
            Fail(CaseOutcome::WriteFailed);
        }
    }
}

void E01Writer::WriteClosingSections()
{
    const std::vector<ImageHashResult> &results = m_case.m_hashResults;
    QByteArray digest = ForensicCreateCase::E01SectionDescriptor("digest", quint64(m_offset + kDigestSectionBytes),
                                                                 quint64(kDigestSectionBytes));
    char payload[80] = {};
    std::memcpy(payload, DigestBytes(results, HashMd5, 16).constData(), 16);
    std::memcpy(payload + 16, DigestBytes(results, HashSha1, 20).constData(), 20);
    PutAdler(payload + 76, payload, 76);
    if (!Write(digest + QByteArray(payload, 80)))
        return;
    QByteArray hash = ForensicCreateCase::E01SectionDescriptor("hash", quint64(m_offset + kHashSectionBytes),
                                                               quint64(kHashSectionBytes));
    std::memset(payload, 0, sizeof(payload));
    std::memcpy(payload, DigestBytes(results, HashMd5, 16).constData(), 16);
    PutAdler(payload + 32, payload, 32);
    if (!Write(hash + QByteArray(payload, 36)))
        return;
    if (!m_fragmented) {
        if (!Write(ForensicCreateCase::E01SectionDescriptor("data", quint64(m_offset + kVolumeSectionBytes),
                                                            quint64(kVolumeSectionBytes)))
            || !Write(VolumeData(m_rawStored / m_sectorBytes)))
            return;
    }
    Write(ForensicCreateCase::E01SectionDescriptor("done", quint64(m_offset), quint64(kDescriptorBytes)));
}

void E01Writer::Run()
{
    const bool skipBadSectors = m_case.SkipBadSectorsSetting();
    const Drive *evidence = gApp.SelectedDrive;
    emit m_case.CreateCaseDisplayLable(evidence ? evidence->GetDisplayName() : QString(), m_o.FirstSector, m_o.LastSector);

    if (!m_case.EvidenceCanBeOpened()) {
        qCWarning(lcForensicCase) << "the evidence cannot be opened for reading, drive" << m_case.m_driveNumber;
        m_case.SetOutcome(m_case.m_evidenceChanged ? CaseOutcome::EvidenceChanged : CaseOutcome::EvidenceNotOpened);
        m_case.FinishReports();
        return;
    }
    if (!Create(1)) {
        m_case.SetOutcome(CaseOutcome::ImageNotCreated);
        m_case.FinishReports();
        return;
    }

    bool leading = false;
    try {
        leading = WriteLeadingSections();
    } catch (const std::exception &e) {
        qCWarning(lcForensicCase) << "the image header:" << e.what();
        Fail(CaseOutcome::CompressionFailed);
    }
    emit m_case.MaximumCreateCaseProgress(100);

    if (leading) {
        const qint64 total = m_o.LastSector - m_o.FirstSector;
        const qint64 blockSectors = ForensicCreateCase::kBufferBytes / m_sectorBytes;
        const qint64 chunk = m_case.m_chunkSize;
        // Two blocks: one is hashed while the next is read and stored.
        QByteArray buffers[2] = {QByteArray(int(ForensicCreateCase::kBufferBytes), '\0'),
                                 QByteArray(int(ForensicCreateCase::kBufferBytes), '\0')};
        int current = 0;
        std::future<void> hashing;
        const auto hashBlock = [this](const char *data, qint64 bytes, const QByteArray &verified) {
            m_case.m_acquisition->Add(data, bytes);
            if (m_case.m_verification)
                m_case.m_verification->Add(verified.constData(), verified.size());
        };
        const auto onBadSector = [this] {
            ++gApp.BadSectorCounter;
            ++m_case.m_badSectors;
            emit m_case.BadSectorValue();
            emit m_case.CreateBadImageProgressValue();
        };
        for (qint64 h = m_o.FirstSector; h < m_o.LastSector && !gApp.ScanStopRequested && !m_failed;) {
            const qint64 left = m_o.LastSector - h;
            emit m_case.CreateCaseProgressValue((unsigned long)((total - left) * 100 / total));
            m_case.SendSectorRead(h);
            const qint64 s = qMin(left, blockSectors);
            const qint64 bytes = s * m_sectorBytes;
            QByteArray &buffer = buffers[current];
            std::memset(buffer.data(), 0, size_t(bytes));
            const SectorChunkRead read = ReadSectorChunk(m_case.m_sectorUnits, m_case.m_driveNumber, h, s, m_sectorBytes,
                                                         buffer.data(), skipBadSectors, onBadSector,
                                                         m_case.EvidenceHandle());
            if (read.settled < s)
                break; // stopped during the re-reads
            if (m_level != 0 && !CompressBlock(buffer.constData(), bytes)) {
                Fail(CaseOutcome::CompressionFailed);
                break;
            }
            // The image's last block, when short, ends in a section of its
            // own for its partial chunk.
            const bool shortLast = s < blockSectors;
            qint64 done = 0;
            m_verified.clear();
            for (int i = 0; done < bytes && !gApp.ScanStopRequested; ++i) {
                const qint64 len = qMin(bytes - done, chunk);
                const bool stored = StoreChunk(buffer.constData() + done, len, m_level != 0 ? &m_deflated[size_t(i)] : nullptr);
                if (stored)
                    done += len;
                if (!stored || m_failed)
                    break;
                const qint64 n = qint64(m_entries.size());
                const qint64 room = m_o.FragmentSizeBytes - m_offset;
                if (n >= qint64(m_case.m_tableEntryLimit) || (shortLast && bytes - done < chunk)
                    || (m_fragmented && m_o.FragmentSizeBytes > 0 && 8 * n + 284 < room && room < 8 * n + 284 + chunk))
                    WriteTablePair();
            }
            // The block's chunks read back from the disk, then the hashes
            // take the chunks stored, in order, a block at once; a whole
            // block on another thread while the next one is stored.
            ReadBackPending();
            if (hashing.valid())
                hashing.get();
            if (done == bytes && !m_failed) {
                hashing = std::async(std::launch::async, hashBlock, buffer.constData(), done, std::move(m_verified));
                m_verified = QByteArray();
                current ^= 1;
            } else {
                hashBlock(buffer.constData(), done, m_verified);
            }
            if (m_failed)
                break;
            h += s;
        }
        if (hashing.valid())
            hashing.get();
        m_deflated.clear();
        // The open section (last full block, or a stop) gets its tables.
        WriteTablePair();
        if (gApp.ScanStopRequested || m_failed)
            RewriteVolumeData();
    }

    m_case.m_sectorsWritten = m_rawStored / m_sectorBytes;
    m_case.CollectHashResults();
    if (leading)
        WriteClosingSections();
    CloseFile();
    if (gApp.ScanStopRequested)
        m_case.SetOutcome(CaseOutcome::Stopped);
    m_case.FinishReports();
}

void ForensicCreateCase::WriteE01Image(bool fragmented)
{
    gApp.BadSectorCounter = 0;
    m_badSectors = 0;
    m_sectorsWritten = 0;
    E01Writer(*this, fragmented).Run();
}
