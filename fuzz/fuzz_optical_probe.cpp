// A drive whose every answer comes from the input: the media information of
// one drive (configuration, disc and track information, both tables of
// contents, the disc size), then the sector probes over the sectors that
// follow, pointers between them included; and the UDF embedded-data step
// over the same bytes. Byte 0 chooses the media (bits 0-1), a failing
// configuration (bit 2) and the kind of tracks (bits 4-5); bytes 1-8 the
// disc size; then five 96-byte answers; the rest are the sectors, 2352
// bytes each on a CD and 2048 on other media, read modulo their count.
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "platform/OpticalDevice.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr size_t kAnswer = 96;
constexpr size_t kHead = 9 + 5 * kAnswer;

class InputDrive final : public platform::OpticalDevice
{
public:
    InputDrive(const uint8_t *data, size_t size) : m_data(data), m_size(size)
    {
        m_cd = (data[0] & 3) == 0;
        m_unit = m_cd ? 2352 : 2048;
        m_sectors = (size - kHead) / m_unit;
    }

    QString Name() const override { return QStringLiteral("sr0"); }
    bool Command(const quint8 *cdb, int length, quint8 *out, quint32 bytes, quint32, int *error) override
    {
        *error = EIO;
        Check(length >= 10 && length <= 12);
        ++m_commands;
        Check(m_commands < 20000); // no probe chain runs away
        const quint32 lba = quint32(cdb[2]) << 24 | quint32(cdb[3]) << 16 | quint32(cdb[4]) << 8 | cdb[5];
        switch (cdb[0]) {
        case 0x46:
            if (m_data[0] & 4)
                return false;
            return Answer(0, out, bytes);
        case 0x51:
            return Answer(1, out, bytes);
        case 0x52:
            return Answer(2, out, bytes);
        case 0x43:
            return Answer((cdb[2] & 0x0F) == 1 ? 3 : 4, out, bytes);
        case 0xBE:
        case 0x28: {
            const quint32 count = cdb[0] == 0x28 ? (quint32(cdb[7]) << 8 | cdb[8])
                                                 : (quint32(cdb[6]) << 16 | quint32(cdb[7]) << 8 | cdb[8]);
            const quint32 unit = cdb[0] == 0xBE ? 2352 : 2048;
            Check(quint64(count) * unit <= bytes);
            if (!m_sectors)
                return false;
            for (quint32 i = 0; i < count; ++i) {
                const uint8_t *sector = m_data + kHead + size_t((lba + i) % m_sectors) * m_unit;
                std::memset(out + size_t(i) * unit, 0, unit);
                std::memcpy(out + size_t(i) * unit, sector, std::min<size_t>(unit, m_unit));
            }
            return true;
        }
        default:
            Check(false);
            return false;
        }
    }
    int DiscSize(quint64 *bytes) override
    {
        quint64 v = 0;
        std::memcpy(&v, m_data + 1, 8);
        if (v == 0)
            return ENOMEDIUM;
        *bytes = v;
        return 0;
    }
    int DiscKind() override { return (m_data[0] >> 4) & 3; }
    bool ReadAudio(quint32, quint32, quint8 *) override { return false; }
    qint64 ReadAt(quint64, quint8 *, quint32) override { return -1; }
    QString VolumeLabel() override { return QString(); }

private:
    bool Answer(int which, quint8 *out, quint32 bytes)
    {
        std::memset(out, 0, bytes);
        std::memcpy(out, m_data + 9 + size_t(which) * kAnswer, std::min<size_t>(bytes, kAnswer));
        return true;
    }

    const uint8_t *m_data;
    size_t m_size;
    bool m_cd;
    size_t m_unit;
    size_t m_sectors;
    int m_commands = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHead || size > kHead + 64 * 2352)
        return 0;
    {
        InputDrive drive(data, size);
        CCDInfo info;
        auto *record = new OpticalDriveRecord;
        info.DriveListHead = info.DriveCursor = record;
        info.ReadMediaInfo(drive);
        int sessions = 0;
        for (const DiscSessionRecord *s = record->Sessions; s; s = s->Next) {
            ++sessions;
            Check(s->VolumeLabel.size() <= 64);
            Check(s->FileSystemText.size() < 64);
        }
        Check(sessions <= 255);
        info.FreeDriveList();
    }
    // The embedded-data step on every sector-sized window.
    std::vector<quint8> buffer(2352);
    for (size_t at = kHead; at + 2048 <= size; at += 2048) {
        std::memcpy(buffer.data(), data + at, 2048);
        const quint32 moved = CDFilesys::MoveEmbeddedData(buffer.data(), quint32(buffer.size()));
        Check(moved <= 2048);
    }
    return 0;
}
