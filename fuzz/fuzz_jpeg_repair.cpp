// The JPEG road end to end over mutated files: the full scan, the save
// driver and its writers (the JPEG decoder decides what is kept). Whatever the input,
// the outputs land only in the work folder (the file's own name or a
// thumbnail name in "Thumbnail Repaired"), the brand folder is empty again
// and the engine's lists are freed.
//
// Input: byte 0 bit 0 selects the name (.jpg or .jpeg); then the file.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool NoFilesBelow(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return !it.hasNext();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString base = platform::PrivateTempFolder();
    static const QString inputs = base + QStringLiteral("/fuzz-inputs");
    static const QString work = base + QStringLiteral("/fuzz-work");
    QDir().mkpath(inputs);
    QDir().mkpath(work);
    const QString name = (data[0] & 1) ? QStringLiteral("photo.jpeg") : QStringLiteral("photo.jpg");
    const QString input = inputs + QLatin1Char('/') + name;
    {
        QFile file(input);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }

    RepairState::Reset();
    RepairState::WorkFolder = work;
    RepairState::RunMode = 2;
    RepairState::RepairLoopActive = 1;
    RepairState::InputPath = input;
    RepairState::CurrentFileName = QLatin1Char('/') + name;
    jpg_repair engine;
    engine.RepairFile(input);

    Check(RepairState::SegmentList == nullptr && RepairState::StrayMarkerList == nullptr);
    Check(RepairState::SecondSegmentList == nullptr);
    Check(!RepairState::CurrentFile && RepairState::TempFileState == 0);
    Check(NoFilesBelow(BrandTempFolder()));
    static const QRegularExpression kAllowed(
        QStringLiteral("^(photo\\.jpe?g|Thumbnail Repaired/photo_\\[T\\d+\\]\\.jpe?g)$"));
    QDirIterator it(work, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        Check(kAllowed.match(it.next().mid(work.size() + 1)).hasMatch());
    for (const QString &listed : RepairState::OutputNames)
        Check(QFileInfo::exists(work + listed) || QFileInfo::exists(work + QStringLiteral("/Thumbnail Repaired") + listed));

    RemoveTempSubfolder(QStringLiteral("fuzz-work"));
    RepairState::Reset();
    return 0;
}
