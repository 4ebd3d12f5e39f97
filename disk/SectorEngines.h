// The readers the sector dispatcher hands a request to when a source mode
// is set: the virtual RAID set, striped NAS arrays, the opened virtual-
// machine disk, BitLocker decryption, the forensic image reader and the
// APFS decryption. Their engines live elsewhere and install themselves here;
// until one does, its part answers as a source that cannot be read (0, or
// no image loaded, or no decryption).
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace platform {
class RawDevice;
}
struct NasSegment;

class SectorEngines
{
public:
    virtual ~SectorEngines() = default;

    // Reconstructed virtual RAID set; nonzero on success.
    virtual quint32 RaidRead(qint64 lba, void *buffer, quint32 bytes);
    // Striped array of a NAS list; lba relative to the array.
    virtual quint32 NasVolumeRead(qint64 lba, void *buffer, quint32 bytes, NasSegment *segment);
    // The opened virtual-machine disk.
    virtual quint32 VmReadSectors(qint64 lba, void *buffer, quint32 bytes, int write);
    // Reads `bytes` at byte `offset` of the BitLocker volume through `device`
    // and decrypts them into `buffer`; `scratch` holds `bytes` zero bytes.
    virtual quint32 BitLockerReadSectors(quint32 units, void *scratch, void *buffer, quint32 bytes,
                                         qint64 offset, int decrypt, const platform::RawDevice &device);
    // The forensic image reader.
    virtual bool IsImageLoaded();
    virtual quint32 ForensicReadSectors(const QString &imagePath, qint64 lba, void *buffer,
                                        quint32 bytes);
    // Decrypts an unlocked APFS volume's sectors in place, 512 bytes at a
    // time from `sector` on; the stand-in calls the installed APFS decryption.
    virtual void ApfsDecryptSectors(void *buffer, qint64 bytes, qint64 sector);
};

// The APFS reader's decryption of the unlocked volume, `sector` counted from
// the container's start. The reader installs it once a volume is unlocked
// and replaces or removes it (an empty function) at its next unlock or when
// it goes; reads may call it from any thread.
using ApfsSectorDecryption = std::function<void(void *buffer, qint64 bytes, qint64 sector)>;
void SetApfsDecryption(ApfsSectorDecryption decryption);

// The forensic image reader as the stand-ins reach it: the reader of the
// loaded E01, S01 or raw image installs itself once (the program, tools and
// tests do) and stays for the life of the process; reads may come from any
// thread. `Loaded` is whether reads for `imagePath` go to it; `Read` fills
// `bytes` bytes from 512-byte sector `lba` and says whether all were read.
class ForensicImageSource
{
public:
    virtual ~ForensicImageSource() = default;
    virtual bool Loaded(const QString &imagePath) const = 0;
    virtual bool Read(const QString &imagePath, qint64 lba, void *buffer, quint32 bytes) = 0;
};
// nullptr removes it (the stand-ins then answer "no image loaded").
void SetForensicImageSource(ForensicImageSource *source);

SectorEngines &Engines();
// Installs the engines (nullptr restores the stand-ins). Not thread-safe.
void SetSectorEngines(SectorEngines *engines);

class ScopedSectorEngines
{
public:
    explicit ScopedSectorEngines(SectorEngines *engines) { SetSectorEngines(engines); }
    ~ScopedSectorEngines() { SetSectorEngines(nullptr); }
    ScopedSectorEngines(const ScopedSectorEngines &) = delete;
    ScopedSectorEngines &operator=(const ScopedSectorEngines &) = delete;
};
