// How much of a damaged movie's media a repair kept. A movie of the MP4
// family holds its pictures and sound in its media data boxes, and a
// repaired movie copies those samples byte for byte: the bytes of the
// repaired file's packets, set against the bytes the damaged file's media
// data still hold (long runs of 00 or FF, which hold nothing, left out),
// say what share came back. A repair that kept less than kWholeShare of
// them is a partial one, and its kept seconds tell about how long the
// whole movie ran.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform {
class RawDevice;
}

// Below this share of the media bytes a repair is partial: what a whole
// repair may lose is a unit cut by a zeroed block, not a tenth.
constexpr double kWholeShare = 0.9;

// Runs of at least this many equal 00 or FF bytes hold no media.
constexpr qint64 kEmptyRun = 512;

struct MediaDataBytes
{
    bool found = false; // a media data box was found (else nothing is measured)
    quint64 bytes = 0;  // what its payload holds in the file, empty runs left out
};

// The media data of an ISO BMFF file: the payload of every top-level "mdat"
// the box walk from the start meets, as far as the file holds it. Where the
// walk meets a box header it cannot read (a zeroed or damaged one) before
// any media data, the rest of the file from there counts, less a movie box
// found behind it by its first child "mvhd"; behind media data, the walk
// ends there. Reads only.
MediaDataBytes IsoMediaDataBytes(const platform::RawDevice &file);

struct PacketTotals
{
    bool read = false;
    quint64 bytes = 0;      // every packet of every stream
    quint64 videoPackets = 0;
    quint64 soundPackets = 0;
    double videoSeconds = 0; // sum of the packets' durations per kind
    double soundSeconds = 0;
    QStringList soundCodecs; // ffmpeg's codec names of the sound streams
};

// The packets of ffmpeg's "framecrc" listing (ffmpeg -c copy -f framecrc):
// its "#tb" and "#media_type" lines and one line per packet (stream, dts,
// pts, duration, size, checksum).
PacketTotals ParseFramecrc(const QByteArray &listing);

// Whether the sound of a repaired movie is the damaged movie's own bytes:
// not when a route turned PCM sound (sample entry "lpcm", "sowt", "twos",
// "in24" ...) into AAC or compressed sound into PCM. Then the bytes of the
// two files tell nothing of each other. An unknown entry type counts as
// copied.
bool SoundBytesCopied(const QByteArray &soundEntryType, const QStringList &soundCodecs);

// "1.1 s", "4 s", "12 s", "2 min 5 s".
QString SecondsText(double seconds);

// Empty when `kept` bytes are a whole repair of `media` bytes (or there are
// no media bytes to tell by); else "1.1 s of about 4 s" for a repair whose
// packets last keptSeconds ("27 % of its media data" when they tell no
// duration), or "6 s of pictures without their sound" when the damaged
// movie had sound and the repair kept none of it.
QString PartialRepairText(quint64 kept, quint64 media, double keptSeconds, bool soundLost = false);
