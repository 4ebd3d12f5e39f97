/*
 * Carries one picture from the input to its output file, with the paths and the temp-file state
 * kept in RepairState between the steps. ExtractToTempFile has to come before RescanTempFile,
 * which reads the path and state it set, and WriteAndCheck before CopyToTarget, which copies the
 * OutputPath it set. The writers pass in their own cutting and writing code as callbacks.
 */
#include "photo_repair/engine/WriterSteps.h"

#include "photo_repair/engine/JpegDecodeCheck.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace writer_steps {

bool SkipAnswered()
{
    return RepairState::SkipOnce != 0 || RepairState::SkipAll != 0;
}

QString BrandFolder()
{
    const QString folder = BrandTempFolder();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

void CopyPicture(QIODevice &input, qint64 start, qint64 length, QIODevice &out)
{
    if (length <= 0 || !input.seek(start))
        return;
    char piece[1024];
    // The odd piece goes first so that full reads end exactly at length: 2500 bytes go as 452,
    // 1024 and 1024.
    qint64 size = length % 1024 ? length % 1024 : 1024;
    qint64 copied = 0;
    while (copied < length) {
        const qint64 got = input.read(piece, size);
        if (got <= 0 || !out.seek(copied) || out.write(piece, got) != got)
            return;
        copied += got;
        size = 1024;
    }
}

void ExtractToTempFile(const std::function<void(QIODevice &)> &extract)
{
    RepairState::TempFilePath = BrandFolder() + QStringLiteral("/temp.jpg");
    RepairState::TempFileState = 1;
    QFile file(RepairState::TempFilePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return;
    RepairState::UseTempFile = 1;
    extract(file);
}

void ForgetEarlierPicture()
{
    FreeStrayMarkerList();
    ResetTableValues();
}

void RescanTempFile(bool toSecondList)
{
    if (RepairState::TempFileState != 1)
        return;
    // Set before the open, so even after a failed open a second call does nothing until
    // ExtractToTempFile sets 1 again.
    RepairState::TempFileState = 2;
    auto file = std::make_unique<QFile>(RepairState::TempFilePath);
    if (!file->open(QIODevice::ReadOnly))
        return;
    const qint64 size = jpg_repair::GetFileSize(*file);
    RepairState::CurrentFileSize = size;
    RepairState::CopyLength = size;
    // Ownership moves to RepairState here, so the scanner gets CurrentFile.get(), not the emptied
    // local pointer.
    RepairState::SetCurrentFile(std::move(file));
    jpg_repair scanner;
    if (toSecondList)
        scanner.RescanMarkersToSecondList(RepairState::TempFilePath, RepairState::CurrentFile.get(), 0);
    else
        scanner.RescanMarkers(RepairState::TempFilePath, RepairState::CurrentFile.get(), 0);
    RepairState::CloseCurrentFile();
}

PhotoCheck WriteAndCheck(const QString &name, const std::function<void(QIODevice &)> &write)
{
    // No separator is added, so name has to bring its own leading "/" to land beside temp.jpg.
    RepairState::OutputPath = BrandFolder() + name;
    {
        // The inner block closes the file, flushing its buffered bytes before CheckJpegFile is
        // given the path.
        QFile out(RepairState::OutputPath);
        if (out.open(QIODevice::ReadWrite | QIODevice::Truncate))
            write(out);
    }
    PhotoCheck check = CheckJpegFile(RepairState::OutputPath);
    if (check.verdict == PhotoVerdict::Failed && RepairState::LastCheckFailure.isEmpty())
        RepairState::LastCheckFailure = check.decoderMessage;
    // The decoder cannot know that made-up tables give the wrong tones.
    if (check.verdict == PhotoVerdict::Repaired && RepairState::DqtGuessed == 1) {
        check.verdict = PhotoVerdict::RepairedWithDamage;
        check.decoderMessage = QStringLiteral("no value of the quantisation tables survived: their tones are a guess");
    }
    return check;
}

bool CopyToTarget(SaveFile &saveFile, const QString &target)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // RescanTempFile left the length of temp.jpg here; the repaired file's own length replaces it
    // before the copy.
    RepairState::CopyLength = QFileInfo(RepairState::OutputPath).size();
    saveFile.CopyWorkFile(out);
    return true;
}

void CleanUp()
{
    RemoveTempSubfolder(QStringLiteral("Vorlith"));
    RepairState::TempFileState = 0;
}

} // namespace writer_steps
