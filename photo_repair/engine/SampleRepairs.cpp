// Two repairs that cut and join byte ranges instead of rebuilding the
// stream: the damaged photo's coded data behind a header made whole with
// the help of a healthy sample from the same camera, and a second try for a
// file the writers called invalid, which starts it anew at its first table
// segment. Each output counts only when the JPEG decoder reads it.
#include "photo_repair/engine/JpegDecodeCheck.h"
#include "photo_repair/engine/JpegHeaderParts.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairState.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kPiece = 1 << 20;

bool StopRequested()
{
    return RepairState::AbortRequested.load(std::memory_order_relaxed) != 0;
}

// Opens a file of the repair for reading; files of 2 GiB or more are
// refused (positions are 32-bit).
std::unique_ptr<QFile> OpenInput(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
        return nullptr;
    if (file->size() > kLargestRepairFile) {
        qCDebug(lcPhotoRepair) << "refused: 2 GiB or larger" << path;
        return nullptr;
    }
    return file;
}

// Writes `length` bytes of reader from `from` to out; zeros past its end.
void CopyRange(RepairFileReader &reader, qint64 from, qint64 length, QIODevice &out)
{
    std::vector<char> piece;
    for (qint64 done = 0; done < length;) {
        const qint64 size = qMin(kPiece, length - done);
        piece.assign(size_t(size), 0);
        reader.Read(from + done, piece.data(), size);
        if (out.write(piece.data(), size) != size)
            return;
        done += size;
    }
}

// The last position p in [1, end - 2] whose two bytes are FF and `second`;
// -1 when there is none (or a stop ends the search).
qint64 FindLastMarker(RepairFileReader &reader, qint64 end, quint8 second, bool stoppable)
{
    qint64 p = end - 2;
    while (p >= 1) {
        if (stoppable && StopRequested())
            return -1;
        const qint64 from = qMax<qint64>(1, p - kPiece);
        for (; p >= from; --p) {
            if (reader.Byte(p) == 0xFF && reader.Byte(p + 1) == second)
                return p;
        }
    }
    return -1;
}

// FF D8, then the file from `from` to its end (and an end of image when it
// lacks one), checked by the decoder.
PhotoCheck WriteFromPosition(RepairFileReader &reader, qint64 size, qint64 from, bool *written)
{
    *written = false;
    QFile out(RepairState::OutputPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return PhotoCheck();
    *written = true;
    out.write("\xff\xd8", 2);
    const qint64 copied = qMax<qint64>(0, size - from);
    CopyRange(reader, from, copied, out);
    if (copied > 0 && reader.Pair(size - 2) != 0xFFD9)
        out.write("\xff\xd9", 2);
    out.close();
    if (copied == 0)
        return PhotoCheck();
    return CheckJpegFile(RepairState::OutputPath);
}

// Lists the output under name with its check when it decodes.
bool ListWhenDecodes(const QString &name, const PhotoCheck &check)
{
    if (check.verdict == PhotoVerdict::Failed) {
        if (RepairState::LastCheckFailure.isEmpty())
            RepairState::LastCheckFailure = check.decoderMessage;
        return false;
    }
    RepairState::OutputNames.append(name);
    RepairState::OutputChecks.insert(name, check);
    return true;
}

QByteArray Segment(quint8 marker, const QByteArray &payload)
{
    QByteArray segment(4, Qt::Uninitialized);
    segment[0] = char(0xFF);
    segment[1] = char(marker);
    segment[2] = char((payload.size() + 2) >> 8);
    segment[3] = char(payload.size() + 2);
    return segment + payload;
}

QString HuffmanTableName(quint8 key)
{
    return QStringLiteral("%1 Huffman table %2").arg(key >> 4 ? QStringLiteral("AC") : QStringLiteral("DC")).arg(key & 0x0F);
}

// Which side goes first where both the photo and the sample have a part.
struct Preference
{
    bool sampleHuffman = false;   // the sample's Huffman tables before the photo's own
    bool sampleFrameScan = false; // the sample's frame and scan headers before the photo's own
};

// The header the repaired photo gets: the photo's own frame, scan,
// quantisation and Huffman tables, restart interval and application
// segments wherever they are sound and fit its scan; the sample's for what
// is missing or broken. Every table is written as a segment of its own.
// Empty, with missing naming what neither has, when the header cannot be
// made whole.
QByteArray BuildHeader(const JpegHeaderParts &own, const JpegHeaderParts &sample, Preference preference,
                       bool dataHasRestarts, QStringList *missing)
{
    QByteArray frame = own.frame.isEmpty() || (preference.sampleFrameScan && !sample.frame.isEmpty())
                           ? sample.frame
                           : own.frame;
    if (frame.isEmpty())
        *missing << QStringLiteral("frame header");
    QByteArray scan;
    const QByteArray &first = preference.sampleFrameScan ? sample.scan : own.scan;
    const QByteArray &second = preference.sampleFrameScan ? own.scan : sample.scan;
    if (!first.isEmpty() && SoundScan(first, frame))
        scan = first;
    else if (!second.isEmpty() && SoundScan(second, frame))
        scan = second;
    else
        *missing << QStringLiteral("scan header");
    if (!missing->isEmpty())
        return QByteArray();

    // Quantisation tables, the frame, Huffman tables: the photo's own table
    // of each number, else the sample's; a number the picture needs that
    // neither has is missing.
    QByteArray tables;
    const auto add = [&](quint8 marker, const QVector<quint8> &needed, const std::map<quint8, QByteArray> &mine,
                         const QVector<quint8> &broken, const std::map<quint8, QByteArray> &lent, bool lendFirst,
                         const std::function<QString(quint8)> &name) {
        QVector<quint8> numbers = needed + broken;
        for (const auto &table : mine)
            numbers << table.first;
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (quint8 n : numbers) {
            const auto own = mine.find(n);
            const auto other = lent.find(n);
            if (own != mine.end() && !(lendFirst && other != lent.end()))
                tables += Segment(marker, own->second);
            else if (other != lent.end())
                tables += Segment(marker, other->second);
            else if (needed.contains(n))
                *missing << name(n);
        }
    };
    add(0xDB, QuantTablesNeeded(frame), own.quantTables, own.brokenQuant, sample.quantTables, false,
        [](quint8 n) { return QStringLiteral("quantisation table %1").arg(n); });
    tables += frame;
    add(0xC4, HuffmanTablesNeeded(scan, frame), own.huffmanTables, own.brokenHuffman, sample.huffmanTables,
        preference.sampleHuffman, HuffmanTableName);
    if (!missing->isEmpty())
        return QByteArray();

    QByteArray header("\xff\xd8", 2);
    for (const QByteArray &extra : own.extras)
        header += extra;
    header += tables;
    if (own.restart.size() == 6)
        header += own.restart;
    else if (dataHasRestarts && sample.restart.size() == 6)
        header += sample.restart;
    return header + scan;
}

// Restart markers (FF D0 to FF D7) in the first pieces of the coded data.
bool HasRestartMarkers(const char *data, qint64 size)
{
    const qint64 end = qMin<qint64>(size, 4 << 20) - 1;
    for (qint64 i = 0; i < end; ++i) {
        if (quint8(data[i]) == 0xFF && (quint8(data[i + 1]) & 0xF8) == 0xD0)
            return true;
    }
    return false;
}

bool EndsWithEndOfImage(const char *data, qint64 size)
{
    return size >= 2 && quint8(data[size - 2]) == 0xFF && quint8(data[size - 1]) == 0xD9;
}

} // namespace

bool jpg_repair::RepairWithSampleHeader(const QString &samplePath, const QString &damagedPath)
{
    SampleFailure.clear();
    const QString name = QFileInfo(damagedPath).fileName();
    RepairState::CurrentFileName = name;
    RepairState::OutputPath = RepairState::WorkFolder + QLatin1Char('/') + name;
    auto fail = [this](const QString &why) {
        SampleFailure = why;
        RepairState::CloseCurrentFile();
        return false;
    };

    std::unique_ptr<QFile> sample = OpenInput(samplePath);
    if (!sample)
        return fail(QStringLiteral("The sample cannot be read."));
    std::unique_ptr<QFile> damaged = OpenInput(damagedPath);
    if (!damaged)
        return fail(QStringLiteral("The photo cannot be read."));
    const qint64 damagedSize = damaged->size();
    RepairState::SetCurrentFile(std::move(damaged));
    auto *file = static_cast<QFile *>(RepairState::CurrentFile.get());

    RepairFileReader sampleReader(sample.get());
    const JpegHeaderParts lender = ReadJpegHeader(sampleReader, sample->size());
    const JpegHeaderParts own = ReadJpegHeader(CurrentFileReader(), damagedSize);
    if (StopRequested())
        return fail(QStringLiteral("stopped"));
    if (own.scanDataStart < 0)
        return fail(QStringLiteral("The coded picture data of the photo cannot be found: its scan header is lost."));

    // The coded data as they are, to the last byte; an end of image behind
    // them when they lack one.
    QByteArray copy;
    const char *data = nullptr;
    const qint64 dataSize = damagedSize - own.scanDataStart;
    if (const uchar *mapped = file->map(own.scanDataStart, dataSize)) {
        data = reinterpret_cast<const char *>(mapped);
    } else {
        file->seek(own.scanDataStart);
        copy = file->read(dataSize);
        if (copy.size() != dataSize)
            return fail(QStringLiteral("The photo cannot be read."));
        data = copy.constData();
    }
    static const char kEnd[2] = {char(0xFF), char(0xD9)};
    const qint64 endSize = EndsWithEndOfImage(data, dataSize) ? 0 : 2;
    const bool restarts = HasRestartMarkers(data, dataSize);

    // The photo's own parts first. When the picture does not decode clean,
    // the sample's Huffman tables, frame and scan headers are tried in their
    // place: the photo's own are kept unless the sample's decode clean.
    QStringList missing;
    QByteArray header;
    PhotoCheck check;
    QVector<QByteArray> tried;
    for (const Preference preference : {Preference{false, false}, Preference{true, false}, Preference{false, true},
                                        Preference{true, true}}) {
        QStringList lacking;
        const QByteArray candidate = BuildHeader(own, lender, preference, restarts, &lacking);
        if (tried.isEmpty() && candidate.isEmpty())
            missing = lacking;
        if (candidate.isEmpty() || tried.contains(candidate))
            continue;
        tried << candidate;
        const PhotoCheck result = CheckJpegDecodes({{candidate.constData(), candidate.size()},
                                                    {data, dataSize},
                                                    {kEnd, endSize}});
        if (header.isEmpty() || int(result.verdict) < int(check.verdict)) {
            header = candidate;
            check = result;
        }
        if (check.verdict == PhotoVerdict::Repaired || StopRequested())
            break;
    }
    if (header.isEmpty()) {
        return fail(missing.isEmpty()
                        ? QStringLiteral("The photo's header cannot be made whole.")
                        : QStringLiteral("The photo lacks its %1 and the sample has none to lend.")
                              .arg(JoinedWords(missing, QStringLiteral("and"))));
    }

    QFile out(RepairState::OutputPath);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(header) == header.size();
    for (qint64 done = 0; written && done < dataSize;) {
        const qint64 piece = qMin(kPiece, dataSize - done);
        written = out.write(data + done, piece) == piece;
        done += piece;
    }
    written = written && out.write(kEnd, endSize) == endSize && out.flush();
    const QString why = out.errorString();
    out.close();
    RepairState::CloseCurrentFile();
    if (!written) {
        out.remove();
        SampleFailure = QStringLiteral("The repaired photo cannot be written: %1.").arg(why);
        return false;
    }
    if (!ListWhenDecodes(name, check)) {
        // A picture that does not decode is no result: nothing is left of it.
        if (QFileInfo(RepairState::OutputPath).canonicalFilePath() != QFileInfo(damagedPath).canonicalFilePath())
            QFile::remove(RepairState::OutputPath);
        SampleFailure = check.decoderMessage == QLatin1String("stopped")
                            ? check.decoderMessage
                            : QStringLiteral("The repaired photo does not decode: %1.").arg(check.decoderMessage);
        return false;
    }
    return true;
}

bool jpg_repair::StripLeadingSegments(const QString &path)
{
    RepairState::CurrentFileName = QLatin1Char('/') + QFileInfo(path).fileName();
    std::unique_ptr<QFile> file = OpenInput(path);
    if (!file)
        return false;
    const qint64 size = file->size();
    RepairState::SetCurrentFile(std::move(file));
    RepairFileReader reader(RepairState::CurrentFile.get());

    auto finish = [&](const PhotoCheck &check) {
        RepairState::CloseCurrentFile();
        return ListWhenDecodes(RepairState::CurrentFileName, check);
    };

    // Forward: behind the application segments, the first one followed by
    // a table segment (or APP0) starts the new file.
    bool applicationSeen = false;
    for (qint64 pos = 2; size > 2 && pos < size;) {
        pos = reader.Find(pos, size, 0xFF);
        if (pos >= size)
            break;
        const quint16 marker = reader.Pair(pos);
        if (marker != 0xFFE1 && marker != 0xFFE0 && marker != 0xFFE2 && marker != 0xFFEC && marker != 0xFFED) {
            ++pos;
            continue;
        }
        applicationSeen = true;
        const qint64 length = reader.Pair(pos + 2);
        if (length >= size) {
            ++pos;
            continue;
        }
        const qint64 next = pos + 2 + length;
        const quint16 following = reader.Pair(next);
        if (following == 0xFFDB || following == 0xFFC4 || following == 0xFFE0) {
            RepairState::OutputPath = RepairState::WorkFolder + RepairState::CurrentFileName;
            bool written = false;
            return finish(WriteFromPosition(reader, size, next, &written));
        }
        pos += length + 1; // one byte before the following segment
    }
    if (applicationSeen)
        return finish(PhotoCheck());

    // Backward: from the last quantisation table on.
    for (qint64 end = size; end > 0;) {
        const qint64 p = FindLastMarker(reader, end, 0xDB, false);
        if (p < 0)
            break;
        RepairState::OutputPath = RepairState::WorkFolder + RepairState::CurrentFileName;
        bool written = false;
        const PhotoCheck check = WriteFromPosition(reader, size, p, &written);
        if (written)
            return finish(check);
        end = p + 1; // the output could not be made: search below p
    }
    return finish(PhotoCheck());
}
