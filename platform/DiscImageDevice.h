// A disc image that answers as an optical drive would: an .iso (one Mode 1
// track of 2048-byte sectors) or a .cue with its .bin (MODE1/2048,
// MODE1/2352, MODE2/2352 and AUDIO tracks), optionally with a layout file
// beside it (<image>.layout, or given) of lines such as
//   profile 0x10          current MMC profile
//   track N SESSION START SIZE    replaces the tracks of an .iso
//   open N                track N is open (not closed)
//   disc-status S, last-session-state S, erasable 1, disk-type T
//   unreadable FIRST LAST sectors whose reads fail with EIO
//   no-media, no-configuration, no-toc, commands-refused, geometry BYTES,
//   label TEXT
// For tests and benches; the program itself offers real drives, and a UDF
// volume of a disk, partition or image file through OverVolume (the disc
// of one closed 2048-byte track over the volume's bytes). READ CD over a
// 2048-byte track returns sync, header and data, its EDC and ECC left zero.
#pragma once

#include "platform/OpticalDevice.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

#include <functional>
#include <vector>

namespace platform {

struct DiscImageTrack
{
    quint8 number = 1;
    quint8 session = 1;
    enum Kind : quint8 { Mode1Cooked, Mode1Raw, Mode2Raw, Audio } kind = Mode1Cooked;
    quint32 start = 0;      // first sector on the disc
    quint32 size = 0;       // sectors
    quint64 fileOffset = 0; // byte offset of the first sector in the image file
    bool open = false;

    quint32 SectorBytes() const { return kind == Mode1Cooked ? 2048 : 2352; }
};

struct DiscImageLayout
{
    std::vector<DiscImageTrack> tracks;
    quint16 profile = 0x10;
    QVector<quint16> driveProfiles{0x08, 0x09, 0x0A, 0x10, 0x11, 0x1A};
    quint8 discStatus = 2;       // complete
    quint8 lastSessionState = 3; // complete
    bool erasable = false;
    int diskType = -1;           // -1: from the tracks
    bool noMedia = false;
    bool noConfiguration = false;
    bool noDiscInformation = false;
    bool noToc = false;
    // Every command fails as one the system refuses to carry (EPERM), not as
    // a medium error: reads then go through ReadAt.
    bool commandsRefused = false;
    qint64 geometry = -1;        // -1: the end of the last track
    QString label;
    bool labelGiven = false;
    QVector<QPair<quint32, quint32>> unreadable;
};

class DiscImageDevice final : public OpticalDevice
{
public:
    // Opens `path` (.iso or .cue) with `layoutPath` (empty: <path>.layout
    // when present). Null with `error` set when the image or its layout
    // cannot be read.
    static std::unique_ptr<DiscImageDevice> Open(const QString &path, QString *error,
                                                 const QString &layoutPath = QString());
    // `bytes` bytes at byte `offset` of a volume into `buffer`; false when
    // not all of them could be read.
    using VolumeRead = std::function<bool(quint64 offset, quint8 *buffer, quint32 bytes)>;
    // A volume of `bytes` bytes (the whole 2048-byte sectors of it form the
    // track) read through `read`, with `label` as its label. Its commands
    // and reads are not kept.
    static std::unique_ptr<DiscImageDevice> OverVolume(const QString &name, quint64 bytes, VolumeRead read,
                                                       const QString &label);

    DiscImageLayout &Layout() { return m_layout; }
    // Every command sent, in order.
    const QVector<QByteArray> &Commands() const { return m_commands; }
    void ClearCommands() { m_commands.clear(); }
    // Positioned reads made through ReadAt: (offset, bytes).
    const QVector<QPair<quint64, quint32>> &PositionedReads() const { return m_positioned; }

    QString Name() const override { return m_name; }
    bool Command(const quint8 *cdb, int cdbLength, quint8 *data, quint32 length, quint32 timeoutSeconds,
                 int *error) override;
    int DiscSize(quint64 *bytes) override;
    int DiscKind() override;
    bool ReadAudio(quint32 lba, quint32 count, quint8 *buffer) override;
    qint64 ReadAt(quint64 offset, quint8 *buffer, quint32 bytes) override;
    QString VolumeLabel() override;

    // Parses a cue sheet's text into tracks (file offsets into the one bin).
    static bool ParseCue(const QByteArray &text, quint64 binBytes, std::vector<DiscImageTrack> *tracks,
                         QString *binName, QString *error);
    // Applies a layout file's text.
    static bool ParseLayout(const QByteArray &text, DiscImageLayout *layout, QString *error);

private:
    const DiscImageTrack *TrackOf(quint32 sector) const;
    bool Unreadable(quint32 sector) const;
    // The 2352-byte image of a sector as READ CD returns it.
    bool RawSector(quint32 sector, quint8 *out);
    // The 2048 bytes READ(10) returns; false for audio or unreadable sectors.
    bool CookedSector(quint32 sector, quint8 *out);
    quint32 DiscEnd() const;
    bool ReadBytes(quint64 at, quint8 *out, quint32 bytes);

    QString m_name;
    QString m_path;
    QFile m_file;
    DiscImageLayout m_layout;
    QVector<QByteArray> m_commands;
    QVector<QPair<quint64, quint32>> m_positioned;
    VolumeRead m_read;       // set: the volume's bytes instead of the file's
    bool m_recording = true; // commands and positioned reads are kept
};

} // namespace platform
