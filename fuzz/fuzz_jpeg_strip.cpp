// The byte-range repairs over arbitrary files: the sample-header repair and
// the strip of leading segments, and the copy of HEIC coded data. Whatever
// the bytes, the outputs stay in the work folder and within what their
// inputs can give, every file the repairs opened is closed again, and the
// HEIC copy mode is cleared.
//
// Input: byte 0 the share of the rest that is the sample (x/255), byte 1
// bit 0 whole-tail copy, bit 1 unit copy, bit 2 little-endian prefixes,
// bits 3-7 the unit count; then sample and damaged file.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Write(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const QString base = platform::PrivateTempFolder();
    static const QString inputs = base + QStringLiteral("/fuzz-strip-inputs");
    static const QString work = base + QStringLiteral("/fuzz-strip-work");
    QDir().mkpath(inputs);
    QDir().mkpath(work);
    const size_t rest = size - 2;
    const size_t sampleSize = rest * data[0] / 255;
    const qint64 damagedSize = qint64(rest - sampleSize);
    const QString sample = inputs + QStringLiteral("/sample.jpg");
    const QString damaged = inputs + QStringLiteral("/damaged.jpg");
    Write(sample, data + 2, sampleSize);
    Write(damaged, data + 2 + sampleSize, size_t(damagedSize));

    RepairState::Reset();
    RepairState::WorkFolder = work;
    jpg_repair engine;
    engine.RepairWithSampleHeader(sample, damaged);
    Check(!RepairState::CurrentFile);
    const qint64 written = QFileInfo(work + QStringLiteral("/damaged.jpg")).size();
    Check(written <= 2 + 2 * qint64(sampleSize) + 65537 + damagedSize);

    engine.StripLeadingSegments(damaged);
    Check(!RepairState::CurrentFile);
    Check(QFileInfo(work + QStringLiteral("/damaged.jpg")).size() <= 2 + qMax(written - 2, damagedSize));

    RepairState::HeicInput = std::make_unique<QFile>(damaged);
    Check(RepairState::HeicInput->open(QIODevice::ReadOnly));
    RepairState::HeicOutput = std::make_unique<QFile>(work + QStringLiteral("/rebuilt.heic"));
    Check(RepairState::HeicOutput->open(QIODevice::WriteOnly | QIODevice::Truncate));
    RepairState::HeicCopyWhole = data[1] & 1;
    RepairState::HeicCopyUnits = data[1] >> 1 & 1;
    engine.BigEndian = (data[1] >> 2 & 1) ? 0 : 1;
    RepairState::HeicUnitCount = data[1] >> 3;
    engine.FindHevcDataStart(QStringLiteral("rebuilt.heic"));
    Check(!RepairState::HeicInput && !RepairState::HeicOutput);
    Check(!RepairState::HeicCopyWhole && !RepairState::HeicCopyUnits && RepairState::HeicUnitCount == 0);
    Check(QFileInfo(work + QStringLiteral("/rebuilt.heic")).size() <= 2 * damagedSize + 8);
    Check(RepairState::OutputNames.last() == QLatin1String("rebuilt.heic"));

    QDirIterator it(work, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next().mid(work.size() + 1);
        Check(name == QLatin1String("damaged.jpg") || name == QLatin1String("rebuilt.heic"));
    }
    RemoveTempSubfolder(QStringLiteral("fuzz-strip-work"));
    return 0;
}
