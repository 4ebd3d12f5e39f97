// A disk whose chosen sectors cannot be read, served through the sector
// dispatcher as the opened virtual-machine disk (install it with
// ScopedFaultyDisk): every ReadWriteSectors call lands here. It holds no
// data (reads give zeros) unless it reads a file (OpenSource), and logs
// every call, so a test sees what was read and that nothing was written.
// The bad sectors can come from a GNU ddrescue mapfile (LoadDdrescueMap):
// every block not marked finished ('+') fails, the way ddrescue's test mode
// (-H) fails it.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class FaultyDisk final : public SectorEngines
{
public:
    struct Call
    {
        qint64 lba; // in units
        quint32 bytes;
        int write;
        bool ok;
    };

    qint64 sectors = 0;        // 512-byte sectors of the disk
    quint32 units = 1;         // logical sector size in 512-byte units
    QSet<qint64> bad;          // 512-byte sectors that never read
    // Sectors that fail a read of more than one logical sector but read on
    // their own (a chunk that times out, say).
    QSet<qint64> flaky;
    // Called before each read, on the scanning thread.
    std::function<void(qint64 lba, quint32 bytes)> beforeRead;

    // Reads come from the file from now on; its size sets `sectors`.
    bool OpenSource(const QString &path)
    {
        m_source.setFileName(path);
        if (!m_source.open(QIODevice::ReadOnly))
            return false;
        sectors = m_source.size() / 512;
        return true;
    }

    // Adds the 512-byte sectors of every block of the mapfile that is not
    // finished to `bad`; false when the file cannot be read or a line is
    // not "pos size status".
    bool LoadDdrescueMap(const QString &mapPath)
    {
        QFile map(mapPath);
        if (!map.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        bool statusLine = true; // "current_pos current_status [pass]" comes first
        while (!map.atEnd()) {
            const QString line = QString::fromLatin1(map.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (statusLine) {
                statusLine = false;
                continue;
            }
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool okPos = false, okSize = false;
            const qint64 pos = f.value(0).toLongLong(&okPos, 0);
            const qint64 size = f.value(1).toLongLong(&okSize, 0);
            if (!okPos || !okSize || f.size() < 3 || pos < 0 || size < 0)
                return false;
            if (f.at(2) != QLatin1String("+")) {
                for (qint64 s = pos / 512; s < (pos + size + 511) / 512; ++s)
                    bad.insert(s);
            }
        }
        return true;
    }

    std::vector<Call> Calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 bytes, int write) override
    {
        if (beforeRead)
            beforeRead(lba, bytes);
        const qint64 first = lba * units;
        const qint64 end = first + bytes / 512;
        bool ok = !write && lba >= 0 && bytes % (units * 512) == 0 && end <= sectors;
        for (qint64 s = first; ok && s < end; ++s) {
            if (bad.contains(s) || (bytes > units * 512 && flaky.contains(s)))
                ok = false;
        }
        if (ok && m_source.isOpen()) {
            QMutexLocker lock(&m_mutex);
            ok = m_source.seek(first * 512) && m_source.read(static_cast<char *>(buffer), bytes) == qint64(bytes);
        } else if (ok) {
            std::memset(buffer, 0, bytes);
        }
        QMutexLocker lock(&m_mutex);
        m_calls.push_back({lba, bytes, write, ok});
        return ok ? 1 : 0;
    }

private:
    mutable QMutex m_mutex;
    std::vector<Call> m_calls;
    QFile m_source;
};

class ScopedFaultyDisk
{
public:
    explicit ScopedFaultyDisk(FaultyDisk *disk) : m_engines(disk) { gApp.VmImageMode = 1; }
    ~ScopedFaultyDisk() { gApp.VmImageMode = 0; }

private:
    ScopedSectorEngines m_engines;
};

struct DriveDeleter
{
    void operator()(Drive *drive) const { FreeDrive(drive); }
};
using DriveHolder = std::unique_ptr<Drive, DriveDeleter>;

// Disk 0 (drive number 0x80) as the drive list holds it: `sectors` 512-byte
// sectors in logical sectors of `units` x 512 bytes.
inline DriveHolder NewDiskDrive(qint64 sectors, quint32 units)
{
    DriveHolder drive(NewDrive(DriveKindFixedDisk));
    drive->Disk()->DriveNumber = 0x80;
    drive->Disk()->SectorUnits = units;
    drive->Disk()->SectorCount = sectors / units;
    return drive;
}
