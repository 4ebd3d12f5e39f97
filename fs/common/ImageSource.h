// The image read path shared by the readers: when a reader reads an image
// rather than a device, its sectors come (in this order of tests) from the
// BitLocker decrypting reader, the loaded forensic image, or the image file
// at the reader's source path, opened read-only once per path and read with
// positioned reads so that the scan thread and the preview can share it.
#pragma once

#include "platform/RawDevice.h"

#include <QMutex>
#include <QString>

#include <memory>

class ImageSourceReader
{
public:
    // `sector` absolute, `count` in sectors of `units` x 512 bytes. True on
    // a whole read. A failure (file missing, short read, count too large)
    // is counted in GlobalApp::ReadErrorCount; the missing part of a short
    // read is zeroed, a file that cannot be opened leaves the buffer as it was.
    bool Read(const QString &path, quint32 units, quint64 sector, void *buffer, quint32 count);
    // The same for `bytes` from the start of the sector (a part of a sector
    // too). `clearUnread`: the buffer may hold anything before the call, and
    // every byte a failed read did not read is zeroed (a short read keeps
    // what it read; a count too large for one read leaves it as it was).
    bool ReadBytes(const QString &path, quint32 units, quint64 sector, void *buffer, quint64 bytes,
                   bool clearUnread = false);
    // Brings `bytes` from the sector on into the system's cache ahead of the
    // reads (a plain image file only) and returns once they are there; false
    // when they could not be read. They are read, in pieces, through a file
    // handle kept for this alone: called in ascending order, the system sees
    // one stream that it reads ahead on its own in large requests and large
    // pages, as it reads a copy of the file (a hint to read a range fills
    // the cache page by page, which takes longer than reading the disk).
    bool ReadAhead(const QString &path, quint32 units, quint64 sector, quint64 bytes);
    // Whether `bytes` from the sector on are all in the system's cache, read
    // or being read (a plain image file only; false when it cannot tell).
    bool IsCached(const QString &path, quint32 units, quint64 sector, quint64 bytes);
    // Closes the kept files (the reader's reset).
    void Close();

private:
    std::shared_ptr<platform::RawDevice> File(const QString &path);
    QMutex m_mutex;
    std::shared_ptr<platform::RawDevice> m_file;
    QString m_path;
    // The read-ahead's own handle, and the piece it reads into where the
    // system cannot bring the bytes into the cache without a copy.
    QMutex m_aheadMutex;
    platform::RawDevice m_ahead;
    QString m_aheadPath;
    std::vector<quint8> m_aheadPiece;
    bool m_aheadCopies = false;
    static constexpr qint64 kAheadPieceBytes = 1 << 20;
};
