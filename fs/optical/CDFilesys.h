// Sector access to an optical disc: every read of the disc by the optical
// scan, the saving engine and the preview goes through here, straight to
// the drive held by GlobalApp::OpticalDriveHandle (not through the sector
// dispatcher). Raw CD sectors give their user data by track mode, audio
// tracks are read as raw CD-DA frames, a UDF file entry holding its file's
// data inside itself is replaced by that data, and a file's first sector
// and size become the list of sectors that hold it.
#pragma once

#include <QtGlobal>

#include <vector>

class CCDInfo;

// Bytes of a raw CD sector and of a 2048-byte sector.
constexpr quint32 kRawSectorBytes = 2352;
constexpr quint32 kDataSectorBytes = 2048;
// Sectors one read command carries at most; larger requests are read one
// sector per command.
constexpr quint32 kMaxSectorsPerCommand = 50;
// The entry flag of an audio track.
constexpr quint8 kEntryAudioTrack = 0x40;
constexpr int kWaveHeaderBytes = 44;

class CDFilesys
{
public:
    // Works on `info`'s SelectedDrive (its media class) and on the drive
    // handle of GlobalApp.
    explicit CDFilesys(CCDInfo *info);

    // Reads `count` sectors from `first` into `buffer`, which holds count ×
    // 2352 bytes. An audio entry (flag 0x40) is read as raw CD-DA; anything
    // else by track mode on a CD, as 2048-byte sectors on other media. With
    // `embedded` not 0, a UDF file entry holding its data is replaced by the
    // data. Returns the payload bytes read (0: failure, the first 8 bytes of
    // the buffer cleared).
    quint32 ReadSectors(quint32 first, quint32 count, quint8 *buffer, quint8 embedded, quint8 entryFlags,
                        quint8 trackMode);
    // Up to 50 sectors in one command, more one command per sector. The
    // payloads are packed one after another; GlobalApp::CurrentPayloadSize
    // is set as well. Returns the bytes placed in `buffer` (0: failure).
    quint32 ReadDeviceSectors(quint32 first, quint32 count, quint8 *buffer, quint8 mode);
    quint32 ReadDeviceSectorsSingly(quint32 first, quint32 count, quint8 *buffer, quint8 mode);
    // Raw 2352-byte CD-DA frames; CurrentPayloadSize is left alone.
    quint32 ReadRawAudioSectors(quint32 first, quint32 count, quint8 *buffer);

    // The sectors holding a file of `size` bytes from `first`: consecutive,
    // or for a fragmented file those of its extent nodes.
    std::vector<quint32> BuildSectorList(quint32 first, qint64 size, bool fragmented, quint8 entryFlags) const;

    // Moves the data a UDF (extended) file entry holds in its allocation
    // descriptor area to the start of `buffer` (`size` bytes read, the
    // entry within its first 2048). Returns the bytes moved, 0 when the
    // buffer holds no such entry.
    static quint32 MoveEmbeddedData(quint8 *buffer, quint32 size);
    // The 44-byte WAVE header in front of `dataSize` bytes of PCM.
    static void InitWaveHeader(quint8 *header, quint32 sampleRate, quint16 bitsPerSample, quint16 channels,
                               quint32 dataSize);

    // Sectors per element of a sector list.
    quint8 SectorsPerRead = 1;

private:
    bool ReadOne(quint32 first, quint32 count, quint8 *raw, quint8 mode, bool readCd);
    bool UsesReadCd(quint8 mode) const;

    CCDInfo *m_info;
};
