// The ASF/WMV rebuild: the header objects a player needs are found in the
// first MiB of the damaged video (or of the reference, in an advance
// repair) and kept; a new file is written with a fresh header around those
// copies and every data packet of the damaged video that passes the
// packet test. Numbers in ASF files are little-endian.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

class ThreadVideoRepair;
class WindowReader;

// The header objects kept by the scan, each a whole object (its GUID and
// size included), empty when not found.
struct AsfHeaderCopies
{
    QByteArray fileProperties;
    QByteArray extendedContentDescription;
    QByteArray videoStream;
    QByteArray audioStream;
    QByteArray codecList;
    QByteArray contentDescription;
    // The 26 bytes behind the data object's GUID and size: File ID, Total
    // Data Packets and the reserved bytes.
    QByteArray dataObjectTail;
    // The File Properties' Maximum Data Packet Size.
    quint32 packetSize = 0;

    // File properties, data object, a video stream and the codec list.
    bool Complete() const;
    // What Complete misses, for the video's report ("no Codec List").
    QString Missing() const;
};

// Looks for the header objects in the first MiB of `file`, position by
// position, until the header is complete. A copy is kept only when its
// object size covers the object's fixed fields and it ends within the
// file and within the first MiB.
AsfHeaderCopies ScanAsfHeader(WindowReader &file, const std::atomic<bool> *stop);

// The time, in milliseconds, at which the data packet `packet` (its first
// `bytes` bytes) is sent, read behind its error correction data and the
// length fields its flags declare. False when the fields do not fit.
bool AsfPacketSendTime(const quint8 *packet, quint32 bytes, quint32 *sendTime);

// Writes the repaired video under the video's name in the job's work
// folder from `header` and the accepted packets of `input`; closes the
// job's index file. A stop ends the packet copy early and still leaves a
// complete file. False, with the reason in the job's m_RouteDetail, when
// nothing usable could be written (the file is then removed).
bool RebuildAsfVideo(ThreadVideoRepair &job, const AsfHeaderCopies &header, WindowReader &input);
