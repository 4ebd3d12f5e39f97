// Hand-built NTFS volumes for the cases mkntfs cannot make: MFT records of
// 1024 bytes several to a sector, records at chunk boundaries, crafted
// allocated sizes. A record carries $STANDARD_INFORMATION, $FILE_NAME, then
// an $INDEX_ROOT (folders) or a resident or non-resident $DATA; its
// update-sequence array is written as NTFS writes it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <vector>

struct SynthRecord
{
    quint32 number = 0;
    quint16 flags = 1;          // bit 0 in use, bit 1 folder
    quint32 parent = 5;         // 0: no $FILE_NAME at all
    QString name;
    quint64 created = 0, modified = 0; // FILETIME
    bool system = false;
    // $DATA: resident with `size` bytes, or non-resident when `runs` (the
    // mapping pairs, ending zero added) is not empty.
    quint64 size = 0;
    QByteArray runs;
    quint64 allocated = 0;      // non-resident: allocated size (0: clusters of the runs x cluster bytes)
};

class SynthNtfsVolume
{
public:
    quint32 sectorBytes = 512;
    quint32 clusterBytes = 4096;
    quint32 recordBytes = 1024;
    quint64 bytes = 8u << 20;   // image size
    quint64 mftCluster = 4;
    quint32 mftClusters = 16;   // the $MFT's one run
    quint64 mirrorCluster = 2;
    quint64 mftAllocated = 0;   // record 0's allocated size (0: its clusters)
    bool bootSectors = true;

    // One mapping pair: `length` clusters at `delta` from the previous run.
    static QByteArray Run(quint32 length, qint64 delta)
    {
        QByteArray pair(1, '\0');
        for (int i = 0; i < 4; ++i)
            pair.append(char((length >> (8 * i)) & 0xFF));
        for (int i = 0; i < 4; ++i)
            pair.append(char((quint64(delta) >> (8 * i)) & 0xFF));
        pair[0] = char(0x44);
        return pair;
    }

    // The record's bytes (recordBytes), fixed up for the disk.
    QByteArray Record(const SynthRecord &r) const
    {
        QByteArray b(int(recordBytes), '\0');
        auto put16 = [&](int at, quint32 v) { b[at] = char(v); b[at + 1] = char(v >> 8); };
        auto put32 = [&](int at, quint32 v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
        auto put64 = [&](int at, quint64 v) { put32(at, quint32(v)); put32(at + 4, quint32(v >> 32)); };
        const int strides = int(recordBytes / 512);
        std::memcpy(b.data(), "FILE", 4);
        put16(4, 0x30);
        put16(6, quint32(strides + 1));
        put16(16, 1);
        put16(18, 1);
        const int first = (0x30 + 2 * (strides + 1) + 7) & ~7;
        put16(20, quint32(first));
        put16(22, r.flags);
        put32(28, recordBytes);
        put32(44, r.number);
        int at = first;
        // $STANDARD_INFORMATION
        put32(at, 0x10);
        put32(at + 4, 24 + 72);
        put32(at + 16, 72);
        put16(at + 20, 24);
        put64(at + 24, r.created);
        put64(at + 32, r.modified);
        put32(at + 24 + 32, r.system ? 4u : 0u);
        at += 96;
        if (r.parent) {
            const int units = qMin(r.name.size(), 255);
            const int length = (24 + 66 + 2 * units + 7) & ~7;
            put32(at, 0x30);
            put32(at + 4, quint32(length));
            put32(at + 16, quint32(66 + 2 * units));
            put16(at + 20, 24);
            put64(at + 24, r.parent | (quint64(1) << 48));
            b[at + 24 + 64] = char(units);
            b[at + 24 + 65] = 3; // Win32 and DOS
            for (int i = 0; i < units; ++i)
                put16(at + 24 + 66 + 2 * i, r.name.at(i).unicode());
            at += length;
        }
        if (r.flags & 2) {
            put32(at, 0x90); // $INDEX_ROOT, an empty index
            put32(at + 4, 24 + 48);
            put32(at + 16, 48);
            put16(at + 20, 24);
            at += 72;
        } else if (r.runs.isEmpty()) {
            const int length = (24 + int(r.size) + 7) & ~7;
            put32(at, 0x80);
            put32(at + 4, quint32(length));
            put32(at + 16, quint32(r.size));
            put16(at + 20, 24);
            at += length;
        } else {
            quint64 clusters = 0;
            for (int i = 0; i + 9 <= r.runs.size(); i += 9)
                clusters += quint8(r.runs[i + 1]) | quint8(r.runs[i + 2]) << 8 | quint8(r.runs[i + 3]) << 16;
            const int length = (64 + r.runs.size() + 1 + 7) & ~7;
            put32(at, 0x80);
            put32(at + 4, quint32(length));
            b[at + 8] = 1;
            put16(at + 10, 64);
            put64(at + 24, clusters ? clusters - 1 : 0);
            put16(at + 32, 64);
            put64(at + 40, r.allocated ? r.allocated : clusters * clusterBytes);
            put64(at + 48, r.size);
            put64(at + 56, r.size);
            std::memcpy(b.data() + at + 64, r.runs.constData(), size_t(r.runs.size()));
            at += length;
        }
        put32(at, 0xFFFFFFFFu);
        put32(24, quint32(at + 8));
        // Update sequence: each 512-byte stride ends in the sequence number,
        // its own last two bytes kept in the array.
        put16(0x30, 0x0007);
        for (int i = 0; i < strides; ++i) {
            const int end = (i + 1) * 512 - 2;
            b[0x32 + 2 * i] = b[end];
            b[0x33 + 2 * i] = b[end + 1];
            put16(end, 0x0007);
        }
        return b;
    }

    // Record 0 ($MFT, its one run) and the caller's records at their place in
    // the $MFT; the boot sector and its backup in the last sector.
    bool Write(const QString &path, const std::vector<SynthRecord> &records) const
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(qint64(bytes)))
            return false;
        if (bootSectors) {
            QByteArray boot(int(sectorBytes), '\0');
            boot[0] = char(0xEB);
            boot[1] = 0x52;
            boot[2] = char(0x90);
            boot.replace(3, 8, "NTFS    ");
            boot[0x0B] = char(sectorBytes & 0xFF);
            boot[0x0C] = char(sectorBytes >> 8);
            boot[0x0D] = char(clusterBytes / sectorBytes);
            auto put64 = [&boot](int at, quint64 v) {
                for (int i = 0; i < 8; ++i)
                    boot[at + i] = char(v >> (8 * i));
            };
            put64(0x28, bytes / sectorBytes - 1);
            put64(0x30, mftCluster);
            put64(0x38, mirrorCluster);
            boot[0x40] = char(recordBytes == 1024 ? 0xF6 : recordBytes == 4096 ? 0xF4 : 0xF5);
            boot[510] = 0x55;
            boot[511] = char(0xAA);
            if (!f.seek(0) || f.write(boot) != boot.size() || !f.seek(qint64(bytes - sectorBytes))
                || f.write(boot) != boot.size())
                return false;
        }
        SynthRecord mft;
        mft.number = 0;
        mft.name = QStringLiteral("$MFT");
        mft.runs = Run(mftClusters, qint64(mftCluster));
        mft.size = quint64(mftClusters) * clusterBytes;
        mft.allocated = mftAllocated;
        std::vector<SynthRecord> all{mft};
        all.insert(all.end(), records.begin(), records.end());
        for (const SynthRecord &r : all) {
            const QByteArray b = Record(r);
            if (!f.seek(qint64(mftCluster * clusterBytes + quint64(r.number) * recordBytes)) || f.write(b) != b.size())
                return false;
        }
        return true;
    }
};
