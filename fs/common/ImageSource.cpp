#include "fs/common/ImageSource.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/SequentialReads.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

void CountFailedRead()
{
    FileSystemReader::CountFailedRead();
}

} // namespace

void ImageSourceReader::Close()
{
    {
        QMutexLocker lock(&m_mutex);
        m_file.reset();
        m_path.clear();
    }
    QMutexLocker lock(&m_aheadMutex);
    m_ahead.Close();
    m_aheadPath.clear();
}

bool ImageSourceReader::Read(const QString &path, quint32 units, quint64 sector, void *buffer, quint32 count)
{
    return ReadBytes(path, units, sector, buffer, quint64(count) * (units ? units : 1) * 512);
}

std::shared_ptr<platform::RawDevice> ImageSourceReader::File(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    if (!m_file || m_path != path) {
        auto opened = std::make_shared<platform::RawDevice>(platform::RawDevice::Open(path));
        m_file = opened->IsOpen() ? opened : nullptr;
        m_path = m_file ? path : QString();
    }
    return m_file;
}

namespace {

// The bytes are read from the image file as they lie (no decryption, no
// forensic image in between) and their range fits a file offset.
bool PlainByteRange(quint32 units, quint64 sector, quint64 bytes)
{
    return !gApp.BitLockerMode && !Engines().IsImageLoaded() && bytes != 0
           && sector <= quint64(std::numeric_limits<qint64>::max()) / (units * 512)
           && bytes <= quint64(std::numeric_limits<qint64>::max());
}

} // namespace

bool ImageSourceReader::ReadAhead(const QString &path, quint32 units, quint64 sector, quint64 bytes)
{
    units = units ? units : 1;
    if (!PlainByteRange(units, sector, bytes))
        return false;
    QMutexLocker lock(&m_aheadMutex);
    if (!m_ahead.IsOpen() || m_aheadPath != path) {
        m_ahead = platform::RawDevice::Open(path);
        m_aheadPath = m_ahead.IsOpen() ? path : QString();
        m_aheadCopies = false;
    }
    if (!m_ahead.IsOpen())
        return false;
    qint64 at = qint64(sector * units * 512);
    for (qint64 left = qint64(bytes); left > 0;) {
        // A hole of a sparse image has nothing to bring in.
        if (const qint64 hole = m_ahead.HoleBytes(at, left)) {
            at += hole;
            left -= hole;
            continue;
        }
        const qint64 n = qMin<qint64>(left, qint64(kAheadPieceBytes));
        qint64 got = m_aheadCopies ? -1 : m_ahead.ReadIntoCache(at, n);
        if (got < 0) {
            // Where the system cannot bring the bytes in without a copy, a
            // piece small enough to stay in the processor's cache takes them.
            m_aheadCopies = true;
            if (m_aheadPiece.size() != kAheadPieceBytes) {
                try {
                    m_aheadPiece.resize(kAheadPieceBytes);
                } catch (const std::bad_alloc &) {
                    return false;
                }
            }
            got = m_ahead.ReadAt(at, m_aheadPiece.data(), n);
        }
        if (got != n)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

bool ImageSourceReader::IsCached(const QString &path, quint32 units, quint64 sector, quint64 bytes)
{
    units = units ? units : 1;
    if (!PlainByteRange(units, sector, bytes))
        return false;
    const std::shared_ptr<platform::RawDevice> file = File(path);
    return file && file->IsCached(qint64(sector * units * 512), qint64(bytes));
}

bool ImageSourceReader::ReadBytes(const QString &path, quint32 units, quint64 sector, void *buffer, quint64 bytes64,
                                  bool clearUnread)
{
    units = units ? units : 1;
    if (!buffer || bytes64 > quint64(std::numeric_limits<qint32>::max())) {
        CountFailedRead();
        return false;
    }
    const quint32 bytes = quint32(bytes64);
    auto counted = [] {
        CountFailedRead();
        return false;
    };
    // A read that fails before it reads leaves the buffer as it was, or
    // zeros when asked.
    auto failed = [buffer, bytes, clearUnread, &counted] {
        if (clearUnread)
            std::memset(buffer, 0, bytes);
        return counted();
    };

    if (gApp.BitLockerMode) {
        const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
        const platform::RawDevice file = platform::RawDevice::Open(path);
        if (!volume || !file.IsOpen() || qint64(sector) < volume->StartSector)
            return failed();
        const quint32 volumeUnits = volume->SectorUnits ? volume->SectorUnits : 1;
        const quint64 relative = sector - quint64(volume->StartSector);
        if (relative > quint64(std::numeric_limits<qint64>::max()) / (volumeUnits * 512))
            return failed();
        std::vector<char> scratch(bytes, 0);
        // The decryption may stop part way: what it did not write stays zeros.
        if (clearUnread)
            std::memset(buffer, 0, bytes);
        return Engines().BitLockerReadSectors(volumeUnits, scratch.data(), buffer, bytes,
                                              qint64(relative * volumeUnits * 512), 1, file)
                   ? true
                   : counted();
    }

    if (Engines().IsImageLoaded()) {
        // The forensic reader counts 512-byte sectors.
        if (sector > quint64(std::numeric_limits<qint64>::max()) / units)
            return failed();
        // The image engine may fail part way: what it did not write stays zeros.
        if (clearUnread)
            std::memset(buffer, 0, bytes);
        return Engines().ForensicReadSectors(gApp.ImageFilePath, qint64(sector * units), buffer, bytes) ? true
                                                                                                       : counted();
    }

    const std::shared_ptr<platform::RawDevice> file = File(path);
    if (!file || sector > quint64(std::numeric_limits<qint64>::max()) / (units * 512))
        return failed();
    if (SequentialReads *window = SequentialReads::Current();
        window && window->Read(file, qint64(sector * units * 512), buffer, bytes))
        return true;
    const qint64 got = file->ReadAt(qint64(sector * units * 512), buffer, bytes);
    if (got != qint64(bytes)) {
        // A short read is a failed read: what is missing reads as zeros.
        const qint64 kept = qMax<qint64>(got, 0);
        std::memset(static_cast<char *>(buffer) + kept, 0, size_t(bytes - quint64(kept)));
        CountFailedRead();
        return false;
    }
    return true;
}
