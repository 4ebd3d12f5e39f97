/*
 * Takes one photo, named by RepairState::InputPath, from opening and measuring to the repair its
 * suffix calls for. The steps share their data through RepairState, so RepairFile fills it before
 * a road runs and empties it afterwards; no branch returns early, so a refused or unreadable file
 * gets the same clean-up. On the JPEG road the marker scan has to finish before SaveFile writes,
 * and SaveFile's messages leave through this object's own signal.
 */
#include "photo_repair/engine/JpgRepair.h"

#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/raw_previews/RawRoutes.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Only regular files are opened: a FIFO or device node would block or read
// without end.
bool IsRegularFile(const QString &path)
{
    struct stat st;
    // A failing stat, as for a missing path, counts as not regular; a symbolic link is judged by
    // its target.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

jpg_repair::jpg_repair() = default;

jpg_repair::~jpg_repair() = default;

void jpg_repair::jpgSlot(QString ss)
{
    emit JpgSlotCall(ss);
}

qint64 jpg_repair::GetFileSize(QIODevice &file)
{
    const qint64 size = file.size();
    file.seek(0);
    return size;
}

void jpg_repair::RepairFile(QString path)
{
    qCDebug(lcPhotoRepair) << "repairing" << path;
    FreeSegmentAndStrayLists();

    auto file = std::make_unique<QFile>(RepairState::InputPath);
    if (!IsRegularFile(RepairState::InputPath) || !file->open(QIODevice::ReadOnly)) {
        qCDebug(lcPhotoRepair) << "error" << RepairState::InputPath;
    } else {
        // Ownership passes to RepairState, and ScanMarkers takes no device other than CurrentFile,
        // so the local pointer must not be used again.
        RepairState::SetCurrentFile(std::move(file));
        const qint64 size = GetFileSize(*RepairState::CurrentFile);
        if (size > kLargestRepairFile) {
            qCDebug(lcPhotoRepair) << "refused: 2 GiB or larger" << RepairState::InputPath;
        } else {
            FileSize = size;
            // The marker scans take their end from this value, so it has to be set before a road
            // is chosen.
            RepairState::CurrentFileSize = size;
            const QString suffix = QFileInfo(RepairState::InputPath).suffix();
            RepairState::CurrentSuffix = suffix;
            // Compared as spelled: Jpg fails here, while the upper-cased tests below treat heic
            // and HEIC alike.
            if (IsJpegSuffix(suffix))
                RepairJpeg(path);
            const QString upper = suffix.toUpper();
            if (upper == QLatin1String("HEIC") || upper == QLatin1String("HEIF")) {
                // The check alone: what it leaves open for a rebuild is
                // closed below.
                CheckHeicStructure(path);
            } else if (const RawPreviewRoute *route = FindRawPreviewRoute(upper)) {
                route->extract(*this, path);
            }
        }
    }

    FreeMarkerLists(); // the lists, the open file and the per-file table values
    RepairState::HeicInput.reset();
    RepairState::HeicCopyWhole = RepairState::HeicCopyUnits = 0;
    RepairState::ThumbnailFound = 0;
    RepairState::UseTempFile = 0;
    RepairState::CurrentFileName.clear();
    RepairState::InputPath.clear();
    RepairState::RepairedFileName.clear();
    RepairState::RepairedFilePath.clear();
    RepairState::Thumbnail1Path.clear();
    RepairState::Thumbnail1Name.clear();
    RepairState::TempFilePath.clear();
}

void jpg_repair::RepairJpeg(const QString &path)
{
    if (!JpegRepairAvailable()) {
        qCDebug(lcPhotoRepair) << "JPEG repair: not available yet" << path;
        return;
    }
    qCDebug(lcPhotoRepair) << "JPEG repair" << path;
    ScanMarkers(path, RepairState::CurrentFile.get(), 0);
    RepairState::CloseCurrentFile();
    SaveFile saveFile;
    // Connected before the writer runs, or its messages would be lost.
    connect(&saveFile, &SaveFile::showMsg, this, &jpg_repair::jpgSlot);
    saveFile.SaveRepairedJpeg();
}
