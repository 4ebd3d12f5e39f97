// Two repairs that cut and join byte ranges instead of rebuilding the
// stream: the damaged file's coded data behind the header of a healthy
// sample from the same camera, and a second try for a file the writers
// called invalid, which starts it anew at its first table segment.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairState.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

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

bool Loads(const QString &path)
{
    QImage picture;
    return picture.load(path);
}

// FF D8, then the file from `from` to its end; true when the output loads.
bool WriteFromPosition(RepairFileReader &reader, qint64 size, qint64 from, bool *written)
{
    *written = false;
    QFile out(RepairState::OutputPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    *written = true;
    out.write("\xff\xd8", 2);
    const qint64 copied = qMax<qint64>(0, size - from);
    CopyRange(reader, from, copied, out);
    out.close();
    return copied > 0 && Loads(RepairState::OutputPath);
}

} // namespace

bool jpg_repair::RepairWithSampleHeader(const QString &samplePath, const QString &damagedPath)
{
    std::unique_ptr<QFile> sample = OpenInput(samplePath);
    std::unique_ptr<QFile> damaged = OpenInput(damagedPath);
    const qint64 damagedSize = damaged ? damaged->size() : 0;
    if (damaged)
        RepairState::SetCurrentFile(std::move(damaged));

    RepairState::CurrentFileName = QFileInfo(damagedPath).fileName();
    RepairState::OutputPath = RepairState::WorkFolder + QLatin1Char('/') + RepairState::CurrentFileName;
    QFile out(RepairState::OutputPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        RepairState::CloseCurrentFile();
        return false;
    }

    if (sample) {
        // The sample's tables, frame and scan headers, in its order, up to
        // its first scan header; application segments, comments and the
        // restart interval left out.
        out.write("\xff\xd8", 2);
        RepairFileReader reader(sample.get());
        const qint64 size = sample->size();
        const quint16 first = reader.Pair(2);
        if (first == 0xFFE1 || first == 0xFFE0 || first == 0xFFE2) {
            qint64 pos = qint64(reader.Pair(4)) + 4;
            while (pos < size && !StopRequested()) {
                const quint16 marker = reader.Pair(pos);
                switch (marker) {
                case 0xFFE2:
                case 0xFFEB:
                case 0xFFE5:
                case 0xFFE0:
                case 0xFFE4:
                case 0xFFFE:
                case 0xFFDD:
                    pos += 2 + reader.Pair(pos + 2);
                    continue;
                case 0xFFDB:
                case 0xFFC0:
                case 0xFFC4:
                case 0xFFDA: {
                    const char code[2] = {char(0xFF), char(marker & 0xFF)};
                    out.write(code, 2);
                    const qint64 length = reader.Pair(pos + 2);
                    if (length == 0) {
                        pos += 3;
                        continue;
                    }
                    CopyRange(reader, pos + 2, length, out); // zeros past the sample's end
                    if (marker == 0xFFDA || pos + 2 + length > size)
                        pos = size; // the scan header ends the walk, so does the sample's end
                    else
                        pos += 2 + length;
                    continue;
                }
                default:
                    ++pos;
                    continue;
                }
            }
        }
    }

    if (RepairState::CurrentFile) {
        // The coded data behind the damaged file's last scan header.
        RepairFileReader reader(RepairState::CurrentFile.get());
        const qint64 p = FindLastMarker(reader, damagedSize, 0xDA, true);
        if (p >= 0 && damagedSize - p >= 15)
            CopyRange(reader, p + 14, damagedSize - p - 14, out);
    }
    out.close();
    RepairState::CloseCurrentFile();

    if (!Loads(RepairState::OutputPath))
        return false;
    RepairState::OutputNames.append(RepairState::CurrentFileName);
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

    auto finish = [&](bool loads) {
        RepairState::CloseCurrentFile();
        if (loads)
            RepairState::OutputNames.append(RepairState::CurrentFileName);
        return loads;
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
        return finish(false);

    // Backward: from the last quantisation table on.
    for (qint64 end = size; end > 0;) {
        const qint64 p = FindLastMarker(reader, end, 0xDB, false);
        if (p < 0)
            break;
        RepairState::OutputPath = RepairState::WorkFolder + RepairState::CurrentFileName;
        bool written = false;
        const bool loads = WriteFromPosition(reader, size, p, &written);
        if (written)
            return finish(loads);
        end = p + 1; // the output could not be made: search below p
    }
    return finish(false);
}
