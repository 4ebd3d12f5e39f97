// An optical drive node: MMC commands through SG_IO, the disc size by
// BLKGETSIZE64, the track kinds by CDROM_DISC_STATUS, CD-DA frames by
// CDROMREADAUDIO and the label through libblkid. The node is opened
// read-only and non-blocking, so that an empty tray still opens.
#pragma once

#include "platform/OpticalDevice.h"

#include <functional>

namespace platform {

class SgOpticalDevice final : public OpticalDevice
{
public:
    // The ioctl(2) the device calls; tests put their own in place.
    using IoctlCall = std::function<int(int fd, unsigned long request, void *argument)>;

    // Opens /dev/<name> (or `path` when it is absolute); null with errno in
    // `error` when the node cannot be opened.
    static std::unique_ptr<SgOpticalDevice> Open(const QString &name, int *error);

    // Takes over `fd`; -1 is allowed for a device that only talks to `call`.
    SgOpticalDevice(int fd, QString name, IoctlCall call = {});
    ~SgOpticalDevice() override;

    QString Name() const override { return m_name; }
    bool Command(const quint8 *cdb, int cdbLength, quint8 *data, quint32 length, quint32 timeoutSeconds,
                 int *error) override;
    int DiscSize(quint64 *bytes) override;
    int DiscKind() override;
    bool ReadAudio(quint32 lba, quint32 count, quint8 *buffer) override;
    qint64 ReadAt(quint64 offset, quint8 *buffer, quint32 bytes) override;
    QString VolumeLabel() override;

private:
    int Call(unsigned long request, void *argument);

    int m_fd = -1;
    QString m_name;
    IoctlCall m_call;
};

// The label libblkid reads from the file system on `fd`; empty when none.
QString DiscLabel(int fd);

} // namespace platform
