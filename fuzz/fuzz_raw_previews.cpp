// The RAW and TIFF preview extractors over arbitrary bytes in a QBuffer:
// every walk and search ends (the run's timeout), nothing is read outside
// the buffer (AddressSanitizer), and every preview listed was written once,
// under its own name, holding bytes of the input (zeros past its end), at
// most one byte longer than the input.
//
// Input: byte 0 picks the extractor (mod the number of them); then the file
// (at most 64 KiB). Outputs go to a folder of the process's private
// temporary folder, emptied after each run.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/raw_previews/RawExtractors.h"

#include "platform/PrivateTempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr size_t kMaxFile = 64 * 1024;

// Appended as extractors land, so that the seeds keep their first byte.
const raw_previews::DeviceExtractor kExtractors[] = {
    &raw_previews::ExtractArw,
    &raw_previews::ExtractSr2,
    &raw_previews::ExtractSrf,
    &raw_previews::ExtractPef,
    &raw_previews::ExtractErf,
    &raw_previews::ExtractTiff,
    &raw_previews::ExtractSrw,
    &raw_previews::ExtractRaw,
    &raw_previews::ExtractNef,
    &raw_previews::ExtractNrw,
    &raw_previews::ExtractCr2,
    &raw_previews::ExtractOrf,
    &raw_previews::ExtractRw2,
    &raw_previews::ExtractDng,
    &raw_previews::ExtractCr3,
    &raw_previews::ExtractCrw,
    &raw_previews::ExtractMrw,
    &raw_previews::ExtractRaf,
    &raw_previews::ExtractBay,
};

const QString &OutputFolder()
{
    static const QString folder = platform::PrivateTempFolder() + QStringLiteral("/raw_previews_fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > kMaxFile + 1)
        return 0;
    const size_t count = sizeof(kExtractors) / sizeof(kExtractors[0]);
    QByteArray input(reinterpret_cast<const char *>(data + 1), int(size - 1));
    RepairState::Reset();
    RepairState::WorkFolder = OutputFolder();

    QBuffer device(&input);
    device.open(QIODevice::ReadOnly);
    raw_previews::RawPreviewFile file(device, QStringLiteral("fuzz.raw"));
    jpg_repair engine;
    kExtractors[data[0] % count](engine, file);

    const QByteArray padded = input + QByteArray(input.size() + 1, '\0');
    QSet<QString> seen;
    for (const QString &name : RepairState::OutputNames) {
        Check(!seen.contains(name));
        seen.insert(name);
        QFile out(OutputFolder() + QLatin1Char('/') + name);
        Check(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        Check(!bytes.isEmpty() && bytes.size() <= input.size() + 1);
        // The bytes of the input at some offset below its size; a leading FF
        // may stand in front of them.
        const qint64 at = padded.indexOf(bytes);
        const qint64 atBehindFf = bytes.startsWith('\xFF') ? padded.indexOf(bytes.mid(1)) : -1;
        Check((at >= 0 && at < input.size()) || (atBehindFf >= 0 && atBehindFf < input.size()));
    }
    Check(QDir(OutputFolder()).entryList(QDir::Files).size() == RepairState::OutputNames.size());
    RemoveTempSubfolder(QStringLiteral("raw_previews_fuzz"));
    return 0;
}
