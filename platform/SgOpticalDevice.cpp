/*
 * Talks to an optical drive through one descriptor: SCSI commands, size, disc type and audio go
 * through Call, while data reads and the label probe use the descriptor directly. Failures come
 * back as errno values, false or -1, depending on the method. The object owns the descriptor from
 * construction and closes it when destroyed.
 */
#include "platform/SgOpticalDevice.h"

#include <blkid.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// CD-DA frames the kernel takes in one CDROMREADAUDIO.
constexpr quint32 kAudioFramesPerCall = 75;
constexpr quint32 kAudioFrameBytes = 2352;

} // namespace

std::unique_ptr<SgOpticalDevice> SgOpticalDevice::Open(const QString &name, int *error)
{
    const QString path = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    // O_NONBLOCK lets the drive open with an empty tray, so it can still be queried without a
    // disc.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    if (error)
        *error = 0;
    // Only the part after the last slash is kept as the name: "/dev/sr0" becomes "sr0". The empty
    // IoctlCall selects the real ioctl.
    return std::make_unique<SgOpticalDevice>(fd, name.section(QLatin1Char('/'), -1), IoctlCall{});
}

SgOpticalDevice::SgOpticalDevice(int fd, QString name, IoctlCall call)
    : m_fd(fd), m_name(std::move(name)), m_call(std::move(call))
{
}

SgOpticalDevice::~SgOpticalDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// A supplied m_call replaces the kernel call completely and gets no retry; the EINTR loop covers
// only the real ioctl.
int SgOpticalDevice::Call(unsigned long request, void *argument)
{
    if (m_call)
        return m_call(m_fd, request, argument);
    int rc;
    do
        rc = ::ioctl(m_fd, request, argument);
    while (rc < 0 && errno == EINTR);
    return rc;
}

bool SgOpticalDevice::Command(const quint8 *cdb, int cdbLength, quint8 *data, quint32 length, quint32 timeoutSeconds,
                              int *error)
{
    if (error)
        *error = 0;
    // The command must fit the 16-byte copy below, and a length without a buffer is refused before
    // the drive is involved.
    if (cdbLength <= 0 || cdbLength > 16 || (!data && length)) {
        if (error)
            *error = EINVAL;
        return false;
    }
    quint8 command[16];
    std::memcpy(command, cdb, size_t(cdbLength));
    quint8 sense[96] = {};
    sg_io_hdr_t io;
    std::memset(&io, 0, sizeof io);
    io.interface_id = 'S';
    // Data only ever flows from the drive; a length of 0 sends a command without a data phase.
    io.dxfer_direction = length ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    io.cmd_len = quint8(cdbLength);
    io.mx_sb_len = sizeof sense;
    io.dxfer_len = length;
    io.dxferp = data;
    io.cmdp = command;
    io.sbp = sense;
    // Milliseconds; the longest limit (five hours) fits.
    io.timeout = timeoutSeconds * 1000u;
    // Success here means only that the request was carried out; the drive's own verdict is in the
    // status fields checked next.
    if (Call(SG_IO, &io) < 0) {
        if (error)
            *error = errno ? errno : EIO;
        return false;
    }
    // A drive that answered with a check condition, or a transport that
    // lost the command, has not delivered the data.
    if (io.status != 0 || io.host_status != 0 || (io.driver_status & 0x07) != 0
        || (io.info & SG_INFO_OK_MASK) != SG_INFO_OK) {
        if (error)
            *error = EIO;
        return false;
    }
    return true;
}

// Returns 0 or an errno value; *bytes is written only on success.
int SgOpticalDevice::DiscSize(quint64 *bytes)
{
    quint64 size = 0;
    if (Call(BLKGETSIZE64, &size) < 0)
        return errno ? errno : EIO;
    // An empty tray reads as a zero size on some drives.
    if (size == 0)
        return ENOMEDIUM;
    *bytes = size;
    return 0;
}

int SgOpticalDevice::DiscKind()
{
    const int status = Call(CDROM_DISC_STATUS, nullptr);
    switch (status) {
    case CDS_AUDIO:
        return 1;
    case CDS_DATA_1:
    case CDS_DATA_2:
    case CDS_XA_2_1:
    case CDS_XA_2_2:
        return 2;
    case CDS_MIXED:
        return 3;
    // A failed call returns -1 and lands here too, as do an empty tray and an unknown disc, so 0
    // means no usable kind.
    default:
        return 0;
    }
}

// The buffer must hold count * 2352 bytes. 200 frames are read as 75, 75 and 50, with address and
// buffer moving on together; when a later call fails, earlier frames are already in the buffer.
bool SgOpticalDevice::ReadAudio(quint32 lba, quint32 count, quint8 *buffer)
{
    while (count) {
        const quint32 frames = qMin(count, kAudioFramesPerCall);
        cdrom_read_audio request;
        std::memset(&request, 0, sizeof request);
        request.addr.lba = int(lba);
        request.addr_format = CDROM_LBA;
        request.nframes = int(frames);
        request.buf = buffer;
        if (Call(CDROMREADAUDIO, &request) < 0)
            return false;
        lba += frames;
        count -= frames;
        buffer += size_t(frames) * kAudioFrameBytes;
    }
    return true;
}

// Loops over short reads and stops early at the end of the data, so the count may be smaller than
// asked. An error gives -1 even after some bytes have arrived.
qint64 SgOpticalDevice::ReadAt(quint64 offset, quint8 *buffer, quint32 bytes)
{
    quint32 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(m_fd, buffer + done, bytes - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += quint32(n);
    }
    return done;
}

QString DiscLabel(int fd)
{
    if (fd < 0)
        return QString();
    blkid_probe probe = blkid_new_probe();
    if (!probe)
        return QString();
    QString label;
    // Offset 0 and size 0 make the probe cover the whole device.
    if (blkid_probe_set_device(probe, fd, 0, 0) == 0) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
        const char *value = nullptr;
        size_t length = 0;
        // A probe that finds nothing, or several conflicting signatures, leaves the label empty.
        // The value belongs to the probe, so it is copied into the QString before the probe is
        // freed.
        if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value)
            label = QString::fromUtf8(value);
    }
    blkid_free_probe(probe);
    return label;
}

QString SgOpticalDevice::VolumeLabel()
{
    return DiscLabel(m_fd);
}

} // namespace platform
