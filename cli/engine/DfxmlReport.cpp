/*
 * Walks a found file's data once to learn its digests and where its bytes lie on the source, and
 * writes entries as a DFXML report. During the walk, a witness notes the source reads while a sink
 * hashes each piece and matches it to the read whose buffer holds it. RunList joins the matched
 * pieces into runs and then reads the source again to confirm them. The report must be driven in
 * the order Begin, Add for each entry, Finish: Begin leaves two elements open that Add writes into
 * and Finish closes.
 */
#include "cli/engine/DfxmlReport.h"

#include "cli/engine/HeadlessScan.h"
#include "fs/common/FileSystemReader.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "core/GlobalApp.h"
#include "platform/SuiteBuild.h"
#include "ui/preview/extract/VolumePreviewExtract.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>
#include <deque>

namespace headless {

namespace {

// A read the witness saw: where its buffer lies and where on the source
// its bytes came from.
struct SeenRead
{
    const quint8 *buffer;
    quint64 bytes;
    quint64 sourceOffset;
};

// Reads kept to place the pieces a walk hands on (the newest first); a
// walk hands on a piece before it reads far beyond it.
constexpr size_t kKeptReads = 256;

// Asked only about pieces that no kept read accounts for: zeros there count as a hole, while other
// bytes make the file unlocated.
bool AllZeros(const quint8 *data, quint32 bytes)
{
    for (quint32 i = 0; i < bytes; ++i)
        if (data[i])
            return false;
    return true;
}

// The runs of a walk and a digest of each run's walked bytes.
class RunList
{
public:
    // Grows the last run when the piece continues it both in the file and on the source, and
    // starts a new run otherwise. Pieces of 4096 bytes at file offsets 0 and 4096, read from
    // 1048576 and 1052672, become one run of 8192 bytes. Holes have no source place, so for them
    // only the file offsets must meet; a hole never joins a run that was read.
    void Add(const ByteRun &piece, const quint8 *data)
    {
        if (!runs.empty()) {
            ByteRun &last = runs.back();
            if (last.zeros == piece.zeros && last.fileOffset + last.bytes == piece.fileOffset
                && (piece.zeros || last.sourceOffset + last.bytes == piece.sourceOffset)) {
                last.bytes += piece.bytes;
                m_hash.addData(reinterpret_cast<const char *>(data), int(piece.bytes));
                return;
            }
            // The digest of the finished run is stored before the hash is reset for the next one.
            // Holes get a digest too, which keeps m_digests and runs on the same index.
            m_digests.push_back(m_hash.result());
        }
        runs.push_back(piece);
        m_hash.reset();
        m_hash.addData(reinterpret_cast<const char *>(data), int(piece.bytes));
    }
    // True when the source, read again through `reader`, holds each run's
    // bytes at its place.
    bool Verified(FileSystemReader &reader)
    {
        // The last run is still open in m_hash, as Add stores a digest only when a following run
        // begins. This closes it, so Verified can be called only once and after the last Add.
        if (!runs.empty())
            m_digests.push_back(m_hash.result());
        const quint64 sectorBytes = reader.SectorBytes();
        constexpr quint64 kChunkSectors = 256;
        QByteArray chunk(int(kChunkSectors * sectorBytes), Qt::Uninitialized);
        for (size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].zeros)
                continue;
            QCryptographicHash hash(QCryptographicHash::Sha1);
            quint64 at = runs[i].sourceOffset;
            const quint64 end = at + runs[i].bytes;
            // Reads go by whole sectors, while a run may begin or end inside one. With 512-byte
            // sectors and a run at byte 1000, the first pass reads from sector 1, skips 488 bytes
            // and takes up to 130584, which brings the next pass to byte 131584, the start of
            // sector 257. The skip counts against the chunk, so a read never exceeds the 256
            // sectors the buffer holds.
            while (at < end) {
                const quint64 sector = at / sectorBytes;
                const quint64 skip = at - sector * sectorBytes;
                const quint64 take = qMin<quint64>(end - at, kChunkSectors * sectorBytes - skip);
                const quint32 sectors = quint32((skip + take + sectorBytes - 1) / sectorBytes);
                if (!reader.ReadSourceBytes(qint64(sector), chunk.data(), quint32(sectors * sectorBytes)))
                    return false;
                hash.addData(chunk.constData() + skip, int(take));
                at += take;
            }
            // One differing run rejects the whole list, since the caller reports either all the
            // runs of a file or none.
            if (hash.result() != m_digests[i])
                return false;
        }
        return true;
    }
    std::vector<ByteRun> runs;

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha1};
    std::vector<QByteArray> m_digests;
};

} // namespace

namespace {

// The program's reader of file-system kind `kind`, as FoundFileWalk takes it.
FileSystemReader *ReaderOfKind(quint8 kind)
{
    // Kinds 7 and 8 share one reader. An unlisted kind gives null, which leaves the file unlocated
    // but does not cost it its digests.
    switch (kind) {
    case 2: return gApp.FatReader;
    case 3: return gApp.ExFatReader;
    case 4: return gApp.NtfsReader;
    case 6: return gApp.ExtReader;
    case 7:
    case 8: return gApp.HfsReader;
    case 9: return gApp.ApfsReader;
    case 10: return gApp.BtrfsReader;
    default: return nullptr;
    }
}

} // namespace

FileRuns WalkFileRuns(quint8 readerKind, FoundEntry &entry)
{
    // The defaults stand when there is no walk: neither whole nor located, so Add writes no runs
    // and no digests for the entry.
    FileRuns out;
    quint32 sectorBytes = 0;
    const auto walk = FoundFileWalk(readerKind, entry, &sectorBytes);
    if (!walk)
        return out;
    std::deque<SeenRead> seen;
    const SourceReadWitness witness = [&seen](quint64 sector, quint32 units, const void *buffer, quint64 bytes) {
        // The sector number counts sectors of `units` times 512 bytes: sector 100 with 8 units
        // lies at byte 409600. The newest read goes to the front because readers may use a buffer
        // again, and the search below must meet its latest contents first.
        seen.push_front({static_cast<const quint8 *>(buffer), bytes, sector * units * 512});
        if (seen.size() > kKeptReads)
            seen.pop_back();
    };
    QCryptographicHash md5(QCryptographicHash::Md5), sha256(QCryptographicHash::Sha256);
    bool located = true;
    RunList runs;
    const ContentSink sink = [&](const quint8 *data, quint32 bytes) {
        md5.addData(reinterpret_cast<const char *>(data), int(bytes));
        sha256.addData(reinterpret_cast<const char *>(data), int(bytes));
        ByteRun piece;
        piece.fileOffset = out.walked;
        piece.bytes = bytes;
        out.walked += bytes;
        // The piece must lie wholly inside one read's buffer. If a read of 4096 bytes came from
        // byte 409600 and the piece starts 512 bytes into its buffer, the piece's source offset is
        // 410112. A piece that spans two buffers matches neither.
        const auto from = std::find_if(seen.begin(), seen.end(), [data, bytes](const SeenRead &r) {
            return data >= r.buffer && data + bytes <= r.buffer + r.bytes;
        });
        if (from != seen.end())
            piece.sourceOffset = from->sourceOffset + quint64(data - from->buffer);
        else if (AllZeros(data, bytes))
            piece.zeros = true;
        else
            located = false;
        runs.Add(piece, data);
        return true;
    };
    // The witness is a pointer to a local object, so it must be taken away before this function
    // returns. Taking it away right after the walk also keeps the reads made by Verified out of
    // `seen`.
    SetSourceReadWitness(&witness);
    const ContentFeedResult result = walk(sink);
    SetSourceReadWitness(nullptr);
    // The walk's own result is not enough: the bytes handed on must also add up to the size the
    // entry states.
    out.whole = result.Whole() && out.walked == entry.size;
    FileSystemReader *reader = ReaderOfKind(readerKind);
    // Verified comes last in the condition, so the source is read a second time only for files
    // that are whole, fully placed and have a reader.
    out.located = located && out.whole && reader && runs.Verified(*reader);
    if (out.located)
        out.runs = std::move(runs.runs);
    // Digests of a partial walk would pass for those of the file, so they are left empty unless
    // the walk was whole.
    if (out.whole) {
        out.md5 = md5.result().toHex();
        out.sha256 = sha256.result().toHex();
    }
    return out;
}

// Constructor and destructor are defined here because the header only declares QSaveFile and
// QXmlStreamWriter, and unique_ptr needs the complete types to destroy them.
DfxmlReport::DfxmlReport() = default;
DfxmlReport::~DfxmlReport() = default;

namespace {

const QString kNamespace = QStringLiteral("http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML");

// Formats in UTC, with a closing Z: 86400 gives 1970-01-02T00:00:00Z.
QString Iso(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

bool DfxmlReport::Begin(const QString &file, const QStringList &commandLine, const QString &source,
                        quint64 volumeOffset, quint32 sectorSize, const QString &fileSystem, QString *why)
{
    m_path = file;
    m_volumeOffset = volumeOffset;
    // QSaveFile collects the output apart from the target name until commit, so a report dropped
    // before Finish leaves no partial file under that name.
    m_file = std::make_unique<QSaveFile>(file);
    if (!m_file->open(QIODevice::WriteOnly)) {
        *why = m_file->errorString();
        return false;
    }
    // The writer keeps a plain pointer to the file. m_xml is declared after m_file and so is
    // destroyed before it.
    m_xml = std::make_unique<QXmlStreamWriter>(m_file.get());
    QXmlStreamWriter &x = *m_xml;
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeDefaultNamespace(kNamespace);
    x.writeNamespace(QStringLiteral("http://purl.org/dc/elements/1.1/"), QStringLiteral("dc"));
    x.writeStartElement(kNamespace, QStringLiteral("dfxml"));
    x.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    x.writeStartElement(kNamespace, QStringLiteral("metadata"));
    x.writeTextElement(QStringLiteral("http://purl.org/dc/elements/1.1/"), QStringLiteral("type"),
                       QStringLiteral("File System Scan"));
    x.writeEndElement();
    x.writeStartElement(kNamespace, QStringLiteral("creator"));
    x.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    x.writeTextElement(kNamespace, QStringLiteral("program"), QFileInfo(commandLine.value(0)).fileName());
    x.writeTextElement(kNamespace, QStringLiteral("version"), QString::fromLatin1(platform::SuiteVersion()));
    x.writeStartElement(kNamespace, QStringLiteral("execution_environment"));
    x.writeTextElement(kNamespace, QStringLiteral("command_line"), commandLine.join(QLatin1Char(' ')));
    x.writeTextElement(kNamespace, QStringLiteral("start_time"),
                       QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    // Closes execution_environment; the next call closes creator. The dfxml and volume elements
    // stay open for Add and Finish.
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(kNamespace, QStringLiteral("source"));
    x.writeTextElement(kNamespace, QStringLiteral("image_filename"), source);
    x.writeEndElement();
    x.writeStartElement(kNamespace, QStringLiteral("volume"));
    x.writeAttribute(QStringLiteral("offset"), QString::number(volumeOffset));
    x.writeTextElement(kNamespace, QStringLiteral("partition_offset"), QString::number(volumeOffset));
    x.writeTextElement(kNamespace, QStringLiteral("sector_size"), QString::number(sectorSize));
    x.writeTextElement(kNamespace, QStringLiteral("ftype_str"), fileSystem);
    return true;
}

void DfxmlReport::Add(const TreeEntry &t, qint64 modified, qint64 created, const FileRuns *runs)
{
    QXmlStreamWriter &x = *m_xml;
    const FoundEntry &e = *t.entry;
    x.writeStartElement(kNamespace, QStringLiteral("fileobject"));
    x.writeTextElement(kNamespace, QStringLiteral("filename"), t.path);
    x.writeTextElement(kNamespace, QStringLiteral("name_type"), t.folder ? QStringLiteral("d") : QStringLiteral("r"));
    x.writeTextElement(kNamespace, QStringLiteral("filesize"), QString::number(t.folder ? 0 : e.size));
    x.writeTextElement(kNamespace, t.deleted ? QStringLiteral("unalloc") : QStringLiteral("alloc"), QStringLiteral("1"));
    // A time of zero or below counts as unknown and its element is left out.
    if (modified > 0)
        x.writeTextElement(kNamespace, QStringLiteral("mtime"), Iso(modified));
    if (created > 0)
        x.writeTextElement(kNamespace, QStringLiteral("crtime"), Iso(created));
    if (runs && runs->located && !runs->runs.empty()) {
        x.writeStartElement(kNamespace, QStringLiteral("byte_runs"));
        for (const ByteRun &r : runs->runs) {
            // An empty element takes the attributes written after it and needs no end call, so the
            // end element after the loop closes byte_runs.
            x.writeEmptyElement(kNamespace, QStringLiteral("byte_run"));
            x.writeAttribute(QStringLiteral("file_offset"), QString::number(r.fileOffset));
            if (r.zeros) {
                x.writeAttribute(QStringLiteral("fill"), QStringLiteral("0"));
            } else {
                // The offsets are unsigned, so a run before the volume's start would wrap round;
                // it gets only img_offset. With the volume at 1048576, a run at 1052672 has
                // fs_offset 4096.
                if (r.sourceOffset >= m_volumeOffset)
                    x.writeAttribute(QStringLiteral("fs_offset"), QString::number(r.sourceOffset - m_volumeOffset));
                x.writeAttribute(QStringLiteral("img_offset"), QString::number(r.sourceOffset));
            }
            x.writeAttribute(QStringLiteral("len"), QString::number(r.bytes));
        }
        x.writeEndElement();
    }
    // This asks for a whole walk, not a located one: a file whose runs could not be confirmed
    // still gets its digests.
    if (runs && runs->whole) {
        for (const auto &[type, digest] : {std::make_pair("md5", &runs->md5), std::make_pair("sha256", &runs->sha256)}) {
            x.writeStartElement(kNamespace, QStringLiteral("hashdigest"));
            x.writeAttribute(QStringLiteral("type"), QLatin1String(type));
            x.writeCharacters(QString::fromLatin1(*digest));
            x.writeEndElement();
        }
    }
    x.writeEndElement();
    ++m_count;
}

bool DfxmlReport::Finish(QString *why)
{
    m_xml->writeEndElement(); // volume
    m_xml->writeEndElement(); // dfxml
    m_xml->writeEndDocument();
    // The error test comes first, so a report with a failed write is never committed.
    if (m_xml->hasError() || !m_file->commit()) {
        *why = m_file->errorString().isEmpty() ? QStringLiteral("it could not be written") : m_file->errorString();
        return false;
    }
    // Read back: well-formed, and every fileobject there.
    QFile written(m_path);
    if (!written.open(QIODevice::ReadOnly)) {
        *why = written.errorString();
        return false;
    }
    QXmlStreamReader reader(&written);
    int objects = 0;
    // atEnd is also true after a parse error, so malformed XML ends the loop and is told apart by
    // hasError below.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("fileobject"))
            ++objects;
    if (reader.hasError() || objects != m_count) {
        *why = reader.hasError() ? reader.errorString()
                                 : QStringLiteral("it holds %1 of the %2 entries").arg(objects).arg(m_count);
        return false;
    }
    return true;
}

} // namespace headless
