#include "platform/SmartQuery.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Sense data of a pass-through command that ended with CHECK CONDITION: a
// RECOVERED ERROR with "ATA pass-through information available" (00/1D) is
// how a SAT layer returns the registers of a command that went well; the ATA
// status (descriptor 09 of descriptor-format sense, byte 4 of fixed-format
// sense) must then show no error bit.
bool AtaPassThroughSenseOk(const quint8 *sense, int length)
{
    if (length < 8)
        return false;
    const quint8 code = sense[0] & 0x7F;
    if (code == 0x72 || code == 0x73) {
        const quint8 key = sense[1] & 0x0F;
        if (key != 0x00 && key != 0x01)
            return false;
        const int total = qMin(length, 8 + int(sense[7]));
        for (int at = 8; at + 1 < total;) {
            const int descriptorLength = 2 + sense[at + 1];
            if (sense[at] == 0x09 && descriptorLength >= 14 && at + 14 <= total) {
                const quint8 status = sense[at + 13];
                return (status & 0x01) == 0; // ERR
            }
            at += descriptorLength;
        }
        return true;
    }
    if (code == 0x70 || code == 0x71) {
        const quint8 key = sense[2] & 0x0F;
        if (key != 0x00 && key != 0x01)
            return false;
        // Fixed format with the registers (00/1D): the ATA status is byte 4.
        if (length >= 14 && sense[12] == 0x00 && sense[13] == 0x1D)
            return (sense[4] & 0x01) == 0;
        return true;
    }
    return false;
}

namespace {

constexpr quint8 kAtaPassThrough16 = 0x85;
constexpr quint8 kProtocolNonData = 3;
constexpr quint8 kProtocolPioDataIn = 4;
constexpr unsigned kCommandTimeoutMs = 15000;

constexpr quint8 kCmdIdentify = 0xEC;
constexpr quint8 kCmdIdentifyPacket = 0xA1;
constexpr quint8 kCmdSmart = 0xB0;
constexpr quint8 kSmartReadData = 0xD0;
constexpr quint8 kSmartReadThresholds = 0xD1;
constexpr quint8 kSmartEnable = 0xD8;
// The SMART command only runs with this key in LBA mid/high.
constexpr quint8 kSmartLbaMid = 0x4F;
constexpr quint8 kSmartLbaHigh = 0xC2;

struct AtaTaskFile
{
    quint8 features = 0;
    quint8 sectorCount = 0;
    quint8 lbaLow = 0;
    quint8 lbaMid = 0;
    quint8 lbaHigh = 0;
    quint8 command = 0;
};

class LinuxAtaDevice final : public AtaDevice
{
public:
    explicit LinuxAtaDevice(int fd) : m_fd(fd) {}
    ~LinuxAtaDevice() override { ::close(m_fd); }

    bool Identify(AtaBlock &block) override
    {
        AtaTaskFile task;
        task.sectorCount = 1;
        task.command = kCmdIdentify;
        if (PassThrough(task, &block))
            return true;
        // Drivers without SCSI translation (old IDE) still hand out the
        // identify data they read at probe time.
        block.fill(0);
        return ::ioctl(m_fd, HDIO_GET_IDENTITY, block.data()) == 0;
    }

    bool IdentifyPacket(AtaBlock &block) override
    {
        AtaTaskFile task;
        task.sectorCount = 1;
        task.command = kCmdIdentifyPacket;
        return PassThrough(task, &block);
    }

    bool SmartEnable() override
    {
        AtaTaskFile task = SmartTask(kSmartEnable);
        return PassThrough(task, nullptr);
    }

    bool SmartReadData(AtaBlock &block) override
    {
        AtaTaskFile task = SmartTask(kSmartReadData);
        return PassThrough(task, &block);
    }

    bool SmartReadThresholds(AtaBlock &block) override
    {
        AtaTaskFile task = SmartTask(kSmartReadThresholds);
        return PassThrough(task, &block);
    }

private:
    static AtaTaskFile SmartTask(quint8 feature)
    {
        AtaTaskFile task;
        task.features = feature;
        task.sectorCount = 1;
        task.lbaLow = 1;
        task.lbaMid = kSmartLbaMid;
        task.lbaHigh = kSmartLbaHigh;
        task.command = kCmdSmart;
        return task;
    }

    // One 28-bit ATA command; `block` null for a command without data.
    bool PassThrough(const AtaTaskFile &task, AtaBlock *block)
    {
        quint8 cdb[16] = {};
        cdb[0] = kAtaPassThrough16;
        cdb[1] = quint8((block ? kProtocolPioDataIn : kProtocolNonData) << 1);
        // Data in: T_DIR from device, length in blocks, taken from the sector
        // count. No data: ask for the registers back (CK_COND).
        cdb[2] = block ? 0x0E : 0x20;
        cdb[4] = task.features;
        cdb[6] = task.sectorCount;
        cdb[8] = task.lbaLow;
        cdb[10] = task.lbaMid;
        cdb[12] = task.lbaHigh;
        cdb[13] = 0; // device register: LBA bit off, device 0
        cdb[14] = task.command;

        quint8 sense[64] = {};
        sg_io_hdr_t io;
        std::memset(&io, 0, sizeof io);
        io.interface_id = 'S';
        io.cmd_len = sizeof cdb;
        io.cmdp = cdb;
        io.mx_sb_len = sizeof sense;
        io.sbp = sense;
        io.timeout = kCommandTimeoutMs;
        if (block) {
            block->fill(0);
            io.dxfer_direction = SG_DXFER_FROM_DEV;
            io.dxfer_len = block->size();
            io.dxferp = block->data();
        } else {
            io.dxfer_direction = SG_DXFER_NONE;
        }

        int rc;
        do {
            rc = ::ioctl(m_fd, SG_IO, &io);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0)
            return false; // no SCSI layer under this node (loop, virtio, ...)
        if (io.host_status != 0)
            return false;
        if (block && io.resid != 0)
            return false; // short transfer
        if (io.status == 0 && (io.driver_status & 0x0F) == 0)
            return true;
        // CHECK CONDITION with sense data
        if (io.status == 0x02 || (io.driver_status & 0x08) != 0)
            return AtaPassThroughSenseOk(sense, qMin<int>(io.sb_len_wr, sizeof sense));
        return false;
    }

    int m_fd;
};

} // namespace

std::unique_ptr<AtaDevice> LinuxSmartQuery::Open(const QString &deviceNode)
{
    if (deviceNode.isEmpty())
        return nullptr;
    const QByteArray path = QFile::encodeName(deviceNode);
    // Read-only and non-blocking: nothing is written, and a removable drive
    // without a medium still opens.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !(S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode))) {
        ::close(fd);
        return nullptr; // ioctls are only ever sent to devices
    }
    return std::make_unique<LinuxAtaDevice>(fd);
}

} // namespace platform
