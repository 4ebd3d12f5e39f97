/*
 * Takes damaged photos through a repair run, one after another. BeginRepairRun has to come first,
 * since it chooses the work folder and clears what an earlier run left; EndRepairRun closes the
 * run. Each file passes the input checks and then goes to the engine its suffix selects. The
 * engine reports through the process-wide RepairState, and TakeOutputs turns what it left there
 * into the RepairOutcome the caller gets.
 */
#include "photo_repair/engine/RepairRun.h"

#include "photo_repair/engine/HeicDecodeCheck.h"
#include "photo_repair/engine/JpegDecodeCheck.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The checks every file passes before an engine sees it. The engine itself
// refuses the same files, but here the caller learns why.
bool CheckInput(const QString &path, RepairOutcome *outcome)
{
    struct stat st;
    // The file is examined before it is opened, because opening a named pipe would block until
    // somebody writes to it. stat follows symbolic links, so a link to a photo passes.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        outcome->status = RepairOutcome::Status::CannotOpen;
        outcome->reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        outcome->status = RepairOutcome::Status::CannotOpen;
        outcome->reason = QStringLiteral("not a regular file");
        return false;
    }
    // A file of exactly the limit still passes. The reason stays empty here, as the status says it
    // all.
    if (st.st_size > kLargestRepairFile) {
        outcome->status = RepairOutcome::Status::TooLarge;
        return false;
    }
    // stat succeeds without read permission on the file itself, so only a trial open shows that it
    // can be read. The handle closes again on return.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome->status = RepairOutcome::Status::CannotOpen;
        outcome->reason = file.errorString();
        return false;
    }
    return true;
}

// Must run before the road is chosen, which reads CurrentSuffix. For "/p/a.b.jpg" the name becomes
// "/a.b.jpg", with its leading slash, and the suffix "jpg". The output lists are emptied so that
// the previous file's results cannot be counted for this one.
void SetPerFileFields(const QString &path)
{
    const QFileInfo info(path);
    RepairState::InputPath = info.absoluteFilePath();
    RepairState::CurrentFileName = QLatin1Char('/') + info.fileName();
    RepairState::CurrentSuffix = info.suffix();
    RepairState::OutputNames.clear();
    RepairState::OutputChecks.clear();
    RepairState::LastCheckFailure.clear();
}

// Call after the engine is done and while CurrentSuffix still belongs to the file, since the
// output paths are built from it. An engine that listed nothing still counts as Ran, with the
// verdict left at Failed.
void TakeOutputs(RepairOutcome *outcome, qint32 invalidBefore)
{
    outcome->status = RepairOutcome::Status::Ran;
    outcome->outputNames = RepairState::OutputNames;
    const bool heic = PhotoRoadOf(RepairState::CurrentSuffix) == PhotoRoad::Heic;
    for (const QString &name : outcome->outputNames) {
        const QString path = ResultFilePath(name, RepairState::CurrentSuffix);
        outcome->outputPaths << path;
        // What the writers checked keeps their verdict; a rebuilt HEIC is
        // asked of libheif, everything else (RAW previews above all) of the
        // JPEG decoder, whatever its first bytes say.
        PhotoCheck check;
        if (RepairState::OutputChecks.contains(name))
            check = RepairState::OutputChecks.value(name);
        else if (heic)
            check = CheckHeicFile(path);
        else
            check = CheckJpegFile(path);
        // Only the first failure is kept, and a message the writers already left takes precedence
        // over the checks made here.
        if (check.verdict == PhotoVerdict::Failed && RepairState::LastCheckFailure.isEmpty())
            RepairState::LastCheckFailure = check.decoderMessage;
        outcome->outputChecks << check;
        // The verdict moves only while it is Failed: checks of Failed, Repaired, Failed give
        // Repaired, and the last one no longer changes it.
        if (outcome->verdict == PhotoVerdict::Failed)
            outcome->verdict = check.verdict;
    }
    // A reason the engine gave earlier, such as HeicFailure, is more exact than the decoder's
    // words and is not overwritten.
    if (outcome->verdict == PhotoVerdict::Failed && outcome->reason.isEmpty()
        && !RepairState::LastCheckFailure.isEmpty())
        outcome->reason = QStringLiteral("does not decode: ") + RepairState::LastCheckFailure;
    outcome->invalidFiles = RepairState::InvalidFileCount - invalidBefore;
}

} // namespace

// When this returns false RepairLoopActive is 0 again, but the other resets have already taken
// effect.
bool BeginRepairRun(const QString &workFolder)
{
    RepairState::AbortRequested = 0;
    RepairState::FolderCancelled = 0;
    RepairState::OverwriteOnce = RepairState::RenameOnce = RepairState::SkipOnce = 0;
    RepairState::OverwriteAll = RepairState::RenameAll = RepairState::SkipAll = 0;
    RepairState::RunMode = 2;
    RepairState::RepairLoopActive = 1;
    RepairState::UseTempFile = 0;
    RepairState::ThumbnailFound = 0;
    RepairState::OutputRecordCount = 0;
    RepairState::InvalidFileCount = 0;
    FreeOutputRecords();

    const bool own = workFolder.isEmpty();
    // The path is made absolute so that a later change of the current folder does not move the
    // outputs: with "/data" current, "out/../res" becomes "/data/res".
    RepairState::WorkFolder = own ? DefaultWorkFolder() : QDir::cleanPath(QFileInfo(workFolder).absoluteFilePath());
    // mkpath also succeeds when the folder already exists.
    if (RepairState::WorkFolder.isEmpty() || !QDir().mkpath(RepairState::WorkFolder)) {
        RepairState::RepairLoopActive = 0;
        return false;
    }
    // A folder the caller named may hold files of his own, so only the private one is cleared.
    if (own)
        RemoveTempSubfolder(QStringLiteral("RepairedFiles"));
    return true;
}

namespace {

// The per-file paths end with the file, whatever road it took.
struct PerFileScope
{
    explicit PerFileScope(const QString &path) { SetPerFileFields(path); }
    // Runs on every return, the early ones included. The suffix, output names and checks stay, so
    // the caller can still read them afterwards.
    ~PerFileScope()
    {
        RepairState::InputPath.clear();
        RepairState::CurrentFileName.clear();
    }
};

} // namespace

RepairOutcome RepairOneFile(const QString &path)
{
    RepairOutcome outcome;
    const PerFileScope scope(path);
    if (!CheckInput(path, &outcome))
        return outcome;
    const QString suffix = RepairState::CurrentSuffix;
    const PhotoRoad road = PhotoRoadOf(suffix);
    // The untouched outcome already says NoRoad.
    if (road == PhotoRoad::None)
        return outcome;
    if (!PhotoRoadAvailable(suffix)) {
        outcome.status = RepairOutcome::Status::NotAvailable;
        return outcome;
    }

    const qint32 invalidBefore = RepairState::InvalidFileCount;
    jpg_repair engine;
    if (road == PhotoRoad::Heic) {
        // structure check, rebuild, then the coded data behind the new boxes
        if (engine.CheckHeicStructure(RepairState::InputPath) != 0) {
            // The rebuild writes the new boxes and the next call adds the coded data behind them,
            // so the order is fixed. An empty name means there is no rebuilt file to add to. If
            // the structure check fails, both steps are skipped and HeicFailure is all there is to
            // report.
            const QString name = engine.RebuildHeic(RepairState::InputPath);
            if (!name.isEmpty())
                engine.FindHevcDataStart(name);
        }
        outcome.reason = engine.HeicFailure;
        TakeOutputs(&outcome, invalidBefore);
    } else {
        const QString input = RepairState::InputPath; // the engine clears it at the end
        engine.RepairFile(input);
        // Read before the second try, so that invalidFiles tells of the first pass only; it
        // replaces the value TakeOutputs computes from the later counter.
        const qint32 invalid = RepairState::InvalidFileCount;
        // A JPEG the writers called invalid gets a second try.
        if (road == PhotoRoad::Jpeg && invalid == 1)
            engine.StripLeadingSegments(input);
        TakeOutputs(&outcome, invalidBefore);
        outcome.invalidFiles = invalid - invalidBefore;
    }
    // Lowered for the next file, as the window lowers its flag per photo.
    RepairState::InvalidFileCount = 0;
    return outcome;
}

// The road comes from the sample's suffix, and the damaged file must be on the same one: a HEIC
// sample with a JPEG file returns NoRoad. Only the damaged file passes CheckInput; the sample is
// not examined here.
RepairOutcome RepairOneFileWithSample(const QString &samplePath, const QString &path)
{
    RepairOutcome outcome;
    const PerFileScope scope(path);
    if (!CheckInput(path, &outcome))
        return outcome;
    const QString sampleSuffix = QFileInfo(samplePath).suffix();
    const PhotoRoad road = PhotoRoadOf(sampleSuffix);
    if ((road != PhotoRoad::Jpeg && road != PhotoRoad::Heic) || PhotoRoadOf(RepairState::CurrentSuffix) != road)
        return outcome;
    if (!PhotoRoadAvailable(sampleSuffix, true)) {
        outcome.status = RepairOutcome::Status::NotAvailable;
        return outcome;
    }
    const qint32 invalidBefore = RepairState::InvalidFileCount;
    jpg_repair engine;
    if (road == PhotoRoad::Heic) {
        // The tile class comes from the damaged file's own slices, the boxes
        // and their order from the sample.
        engine.CheckHeicSample(RepairState::InputPath);
        // The slice census of the damaged file lies in process-wide fields, so no other file may
        // be counted between the call above and this one.
        const QString name = engine.RebuildHeicWithSample(RepairState::InputPath, samplePath);
        if (!name.isEmpty())
            engine.FindHevcDataStart(name);
        outcome.reason = engine.HeicFailure;
    } else {
        // Here the sample comes first and the damaged file second, the reverse of the HEIC call.
        // Both are strings, so the compiler would not notice a swap.
        engine.RepairWithSampleHeader(samplePath, RepairState::InputPath);
        outcome.reason = engine.SampleFailure;
    }
    TakeOutputs(&outcome, invalidBefore);
    return outcome;
}

// Output records and counters stay as they are until the next BeginRepairRun clears them.
void EndRepairRun()
{
    RepairState::RepairLoopActive = 0;
}
