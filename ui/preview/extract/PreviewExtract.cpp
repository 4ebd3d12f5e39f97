#include "ui/preview/extract/PreviewExtract.h"

#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "fs/common/FileSystemReader.h"
#include "model/FoundEntry.h"
#include "platform/PrivateTempFolder.h"
#include "saving/FoundByContentPlan.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<quint32> gPreviewFileCounter{0};

bool WriteAll(int fd, const quint8 *data, quint64 bytes)
{
    while (bytes > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<quint64>(bytes, 1u << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        bytes -= quint64(n);
    }
    return true;
}

void CloseFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

PreviewBusyScope::PreviewBusyScope() : m_previous(gApp.PreviewExtractBusy.exchange(1)) {}

PreviewBusyScope::~PreviewBusyScope()
{
    gApp.PreviewExtractBusy = m_previous;
}

PreviewReadScope::PreviewReadScope() : m_previous(gApp.PreviewReadActive.exchange(1)) {}

PreviewReadScope::~PreviewReadScope()
{
    gApp.PreviewReadActive = m_previous;
}

quint32 TakePreviewFileCounter()
{
    return gPreviewFileCounter.fetch_add(1);
}

QString PreviewTempFileName(const QString &displayName, quint32 id, quint32 counter)
{
    QString name = displayName;
    name.replace(QLatin1Char(','), QLatin1Char('-'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = QString::fromLatin1(name.mid(dot < 0 ? 0 : dot).toLatin1()).toLower();
    // A name read from the source never leads the file out of the folder.
    extension.replace(QLatin1Char('/'), QLatin1Char('-'));
    extension.remove(QChar(0));
    if (extension == QLatin1String(".jpeg"))
        extension = QStringLiteral(".jpg");
    else if (extension == QLatin1String(".tiff"))
        extension = QStringLiteral(".tif");
    return QString::number(id) + QString::number(counter) + QLatin1String("Scanned") + extension;
}

QString NewPreviewTempPath(const QString &displayName, quint32 id)
{
    const QString folder = platform::PrivateTempFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + PreviewTempFileName(displayName, id, TakePreviewFileCounter());
}

QString PreviewPathWhileSourceStays(const QString &displayName, quint32 id)
{
    if (!ScannedSourceChange().isEmpty())
        return QString();
    return NewPreviewTempPath(displayName, id);
}

int CreatePreviewFile(const QString &path)
{
    if (path.isEmpty())
        return -1;
    const QByteArray native = QFile::encodeName(path);
    // unlink removes a planted link itself, never what it points to.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return -1;
    int fd;
    do
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

PreviewCopyResult CopyFeedToPreviewFile(const PreviewFeed &feed, quint64 limit, const QString &path,
                                        const std::function<void()> &betweenBlocks)
{
    PreviewCopyResult result;
    const int fd = CreatePreviewFile(path);
    result.created = fd >= 0;
    if (limit == 0 || !feed) {
        CloseFile(fd);
        return result;
    }
    result.walk = feed([&](const quint8 *data, quint32 bytes) {
        const quint64 take = qMin<quint64>(bytes, limit - result.written);
        if (fd >= 0 && !result.writeFailed) {
            if (WriteAll(fd, data, take))
                result.written += take;
            else
                result.writeFailed = true;
        } else {
            // Nothing is written, but the reads run on to the limit.
            result.written += take;
        }
        if (betweenBlocks)
            betweenBlocks();
        return result.written < limit && !result.writeFailed;
    });
    if (fd < 0)
        result.written = 0;
    CloseFile(fd);
    return result;
}

EmbeddedJpegSpan EmbeddedJpegSpanOf(quint64 offset, quint64 length, quint32 sectorBytes, quint64 fileBytes)
{
    EmbeddedJpegSpan span;
    if (sectorBytes == 0 || offset == 0 || length == 0 || offset >= fileBytes)
        return span;
    // A preview lies inside its photo.
    length = qMin<quint64>(length, fileBytes - offset);
    // The picture's whole sectors and two more, read from the sector that
    // holds its first byte: the picture and up to two sectors after it.
    const quint64 twoSectors = 2 * quint64(sectorBytes);
    const quint64 buffer = length - length % sectorBytes + twoSectors;
    span.first = offset;
    span.bytes = qMin<quint64>(buffer - offset % sectorBytes, fileBytes - offset);
    return span;
}

bool FirstUsablePair(const quint32 values[4], quint64 *offset, quint64 *length)
{
    for (int i = 0; i < 2; ++i) {
        if (values[2 * i] != 0 && values[2 * i + 1] != 0) {
            *offset = values[2 * i];
            *length = values[2 * i + 1];
            return true;
        }
    }
    return false;
}

QString WriteEmbeddedJpegPreview(const PreviewFeed &feed, quint64 offset, quint64 length, quint32 sectorBytes,
                                 quint64 fileBytes, const QString &path, const std::function<void()> &betweenBlocks)
{
    const EmbeddedJpegSpan span = EmbeddedJpegSpanOf(offset, length, sectorBytes, fileBytes);
    if (span.bytes == 0 || !feed || path.isEmpty())
        return QStringLiteral("");
    std::vector<quint8> buffer;
    try {
        buffer.resize(size_t(span.bytes));
    } catch (const std::bad_alloc &) {
        return QString();
    } catch (const std::length_error &) {
        return QString();
    }

    quint64 at = 0;   // the file's byte at the start of the next block
    quint64 kept = 0; // bytes of the span gathered
    feed([&](const quint8 *data, quint32 bytes) {
        const quint64 end = at + bytes;
        if (end > span.first) {
            const quint64 from = span.first > at ? span.first - at : 0;
            const quint64 take = qMin<quint64>(bytes - from, span.bytes - kept);
            std::copy(data + from, data + from + take, buffer.begin() + qptrdiff(kept));
            kept += take;
        }
        at = end;
        if (betweenBlocks)
            betweenBlocks();
        return kept < span.bytes;
    });
    if (kept == 0)
        return QStringLiteral("");

    const QFileInfo given(path);
    const QString fileName = given.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString output = given.path() + QLatin1Char('/')
                           + (dot < 0 ? fileName + QLatin1Char('.') : fileName.left(dot + 1))
                           + QLatin1String("jpg");
    RepairPreviewStart(buffer.data(), kept, path.right(4));
    const int fd = CreatePreviewFile(output);
    if (fd < 0)
        return QStringLiteral("");
    const bool written = WriteAll(fd, buffer.data(), kept);
    CloseFile(fd);
    if (!written) {
        QFile::remove(output);
        return QStringLiteral("");
    }
    return output;
}

QString WriteRawPreviewFromFirstSector(FileSystemReader &reader, qint64 firstSector,
                                       const EmbeddedPictureLocate &locate, const PreviewFeed &feed,
                                       quint64 fileBytes, const QString &path,
                                       const std::function<void()> &betweenBlocks)
{
    if (!locate || firstSector < 0)
        return QStringLiteral("");
    const quint32 sectorBytes = reader.SectorBytes();
    std::vector<quint8> sector(sectorBytes, 0);
    if (!reader.ReadSourceSectors(firstSector, sector.data(), 1))
        return QStringLiteral("");
    if (betweenBlocks) {
        betweenBlocks();
        betweenBlocks();
    }
    FoundEntryExtent pairs{};
    // Only the pairs are taken: the detail text of the scan's last find stays.
    const QString detail = gApp.RawFileExt;
    const bool located = locate(sector.data(), sectorBytes, firstSector, pairs);
    gApp.RawFileExt = detail;
    quint64 offset = 0, length = 0;
    if (!located || !FirstUsablePair(pairs.values, &offset, &length))
        return QStringLiteral("");
    return WriteEmbeddedJpegPreview(feed, offset, length, sectorBytes, fileBytes, path, betweenBlocks);
}

EmbeddedPictureRead EmbeddedPictureReadOf(quint64 offset, quint64 length, quint32 sectorBytes)
{
    EmbeddedPictureRead read;
    if (sectorBytes == 0)
        return read;
    read.firstSector = offset / sectorBytes;
    read.skip = quint32(offset % sectorBytes);
    // Lengths are 32-bit values: no overflow in 64 bits.
    read.readBytes = length + 2 * quint64(sectorBytes) - length % sectorBytes;
    read.allowed = read.readBytes <= kEmbeddedPictureReadLimit;
    return read;
}

QString WriteEmbeddedPicture(const PreviewFeed &feed, quint64 offset, quint64 length, quint32 sectorBytes,
                             quint64 fileBytes, quint32 id, const QString &quirksOf, const std::function<void()> &betweenBlocks)
{
    const EmbeddedPictureRead read = EmbeddedPictureReadOf(offset, length, sectorBytes);
    if (!read.allowed || !feed)
        return QString();
    const quint64 wanted = offset >= fileBytes ? 0 : qMin<quint64>(read.readBytes - read.skip, fileBytes - offset);
    std::vector<quint8> buffer;
    try {
        buffer.resize(size_t(wanted));
    } catch (const std::bad_alloc &) {
        return QString();
    } catch (const std::length_error &) {
        return QString();
    }
    const QString path = NewPreviewTempPath(QStringLiteral(".jpg"), id);
    if (path.isEmpty())
        return QString();

    quint64 at = 0;   // the file's byte at the start of the next block
    quint64 kept = 0; // bytes from the picture's first on
    if (wanted > 0 && !gApp.ScanStopRequested) {
        feed([&](const quint8 *data, quint32 bytes) {
            if (gApp.ScanStopRequested)
                return false;
            const quint64 end = at + bytes;
            if (end > offset) {
                const quint64 from = offset > at ? offset - at : 0;
                const quint64 take = qMin<quint64>(bytes - from, wanted - kept);
                std::copy(data + from, data + from + take, buffer.begin() + qptrdiff(kept));
                kept += take;
            }
            at = end;
            if (betweenBlocks)
                betweenBlocks();
            return kept < wanted;
        });
    }
    // An ERF name's quirk first, else an MRW name's.
    const QString upper = quirksOf.toUpper();
    if (upper.contains(QLatin1String(".ERF")))
        RepairPreviewStart(buffer.data(), kept, QStringLiteral(".ERF"));
    else if (upper.contains(QLatin1String(".MRW")))
        RepairPreviewStart(buffer.data(), kept, QStringLiteral(".MRW"));
    const int fd = CreatePreviewFile(path);
    if (fd >= 0) {
        if (!WriteAll(fd, buffer.data(), kept)) {
            CloseFile(fd);
            QFile::remove(path);
            return path;
        }
        CloseFile(fd);
    }
    return path;
}
