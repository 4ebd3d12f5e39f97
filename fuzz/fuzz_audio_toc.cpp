// The audio-track listing on an arbitrary READ TOC answer: any data length,
// first and last track numbers, entries in any order, lead-outs before their
// tracks, numbers past 99, must list bounded entries without a crash. The
// first input byte chooses the mixed-disc call (its first and last track
// from bytes 1 and 2); the rest is the drive's answer.
#include "core/GlobalApp.h"
#include "fs/optical/CDFilesys.h"
#include "platform/OpticalDevice.h"

#include <QByteArray>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

class TocDevice : public platform::OpticalDevice
{
public:
    explicit TocDevice(QByteArray toc) : m_toc(std::move(toc)) {}
    QString Name() const override { return QStringLiteral("sr9"); }
    bool Command(const quint8 *cdb, int, quint8 *data, quint32 length, quint32, int *error) override
    {
        if (cdb[0] != 0x43) {
            if (error)
                *error = EIO;
            return false;
        }
        std::memset(data, 0, length);
        std::memcpy(data, m_toc.constData(), qMin<size_t>(length, size_t(m_toc.size())));
        return true;
    }
    int DiscSize(quint64 *bytes) override
    {
        *bytes = 0;
        return 0;
    }
    int DiscKind() override { return 1; }
    bool ReadAudio(quint32, quint32, quint8 *) override { return false; }
    qint64 ReadAt(quint64, quint8 *, quint32) override { return -1; }
    QString VolumeLabel() override { return {}; }

private:
    QByteArray m_toc;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3 || size > 4096)
        return 0;
    gApp.OpticalDriveHandle =
        std::make_unique<TocDevice>(QByteArray(reinterpret_cast<const char *>(data + 3), int(size - 3)));
    gApp.ScanStopRequested = 0;
    gApp.FoundEntryCount = 0;
    CDFilesys reader(nullptr);
    reader.ScanAudioTracks((data[0] & 1) != 0, data[1], data[2]);
    gApp.OpticalDriveHandle.reset();
    return 0;
}
