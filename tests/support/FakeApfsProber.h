// An APFS container prober for tests: it checks the container magic at the
// start it is given (on the drive or in the image file), takes the block
// size and count from the superblock and answers with the volumes it was
// told to; every call is recorded.
#pragma once

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/MacVolumes.h"
#include "disk/SectorAccess.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <cstring>

class FakeApfsProber final : public ApfsContainerProbe
{
public:
    struct Call
    {
        quint8 drive;
        quint64 start;
        QString path;
        int fromFile;
        quint32 units;
        int imageFlag;
    };
    QVector<Call> calls;
    QVector<QPair<QString, quint16>> volumes; // name and role

    bool ProbeContainer(quint8 drive, quint64 start, const QString &path, int fromFile) override
    {
        calls.push_back({drive, start, path, fromFile, SectorUnits, ImageFlag});
        QByteArray block(4096, '\0');
        const bool read = fromFile ? GetVol::ReadFileSectors(SectorUnits, path, start, block.data(), 4096) != 0
                                   : ReadWriteSectors(SectorUnits, drive, qint64(start), block.data(), 4096) != 0;
        if (!read || block.mid(32, 4) != "NXSB")
            return false;
        ContainerBlockSize = ReadLittleEndian32(block.constData() + 36);
        ContainerBlockCount = ReadLittleEndian64(block.constData() + 40);
        quint32 index = 0;
        for (const auto &volume : volumes) {
            ApfsVolumeRecord *r = AppendVolume();
            const QByteArray name = volume.first.toUtf8();
            std::memcpy(r->name, name.constData(), size_t(qMin(name.size(), 127)));
            r->role = volume.second;
            r->kind = kApfsVolumeRecordKind;
            r->volumeIndex = index;
            r->objectId = 1026 + index;
            r->blockSize = ContainerBlockSize;
            r->allocatedBlocks = 100 + index;
            r->objectMapOid = 200 + index;
            r->rootTreeOid = 300 + index;
            ++index;
        }
        return true;
    }
};

// Installs a prober as GlobalApp::ApfsVolume for its lifetime.
class ScopedProber
{
public:
    explicit ScopedProber(ApfsContainerProbe *prober) { gApp.ApfsVolume = prober; }
    ~ScopedProber() { gApp.ApfsVolume = nullptr; }
};

