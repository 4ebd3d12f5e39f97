// A disk over a file whose bad stretches come from a GNU ddrescue mapfile:
// every read that touches a block not marked finished ('+') fails, the way
// ddrescue's test mode (-H) fails them. Read through the sector dispatcher
// as the opened virtual-machine disk, like MemoryDisk: install it with
// ScopedFaultyDisk.
#pragma once

#include "MemoryDisk.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstring>

class FaultyDisk final : public SectorEngines
{
public:
    struct Block
    {
        qint64 pos;
        qint64 size;
    };

    QVector<Block> bad;
    quint32 sectorBytes = 512; // the unit of the dispatcher's sector numbers
    int reads = 0;

    // Opens the file and reads the mapfile's blocks; false when either fails.
    bool Open(const QString &path, const QString &mapPath)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        QFile map(mapPath);
        if (!map.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        bool statusLine = true;
        while (!map.atEnd()) {
            const QString line = QString::fromLatin1(map.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (statusLine) { // "current_pos current_status [pass]"
                statusLine = false;
                continue;
            }
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool okPos = false, okSize = false;
            const qint64 pos = f.value(0).toLongLong(&okPos, 0);
            const qint64 size = f.value(1).toLongLong(&okSize, 0);
            if (!okPos || !okSize || f.size() < 3)
                return false;
            if (f.at(2) != QLatin1String("+"))
                bad.push_back({pos, size});
        }
        return true;
    }

    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 count, int write) override
    {
        ++reads;
        if (write || lba < 0 || lba > (qint64(1) << 40))
            return 0;
        const qint64 offset = lba * sectorBytes;
        for (const Block &b : qAsConst(bad)) {
            if (offset < b.pos + b.size && b.pos < offset + qint64(count))
                return 0;
        }
        if (!m_file.seek(offset) || m_file.read(static_cast<char *>(buffer), count) != qint64(count))
            return 0;
        return 1;
    }

private:
    QFile m_file;
};

// Installs the disk as the dispatcher's source for its lifetime.
using ScopedFaultyDisk = ScopedMemoryDisk;
