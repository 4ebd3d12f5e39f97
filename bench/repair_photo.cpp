// Repairs photos from the command line through the photo repair engine, one
// line per file:
//
//   <verdict>\t<input>\t<output path or ->\t<detail>
//
// verdict "repaired" when an output the engine listed exists (column 3 is the
// first; detail "outputs=N" and the others), else "failed" with the reason
// (not available yet, cannot read: <why>, 2 GiB or larger, no output,
// invalid file, not saved: <why>, or what the HEIC rebuild gave up on:
// "not recognised", "no header for 31 slices in MetaFirst order"...).
// Last line: files=N repaired=N failed=N seconds=S.
//
// Usage: repair_photo [--sample FILE] [--out DIR] FILE...
//   --sample  a healthy photo of the same camera to repair with
//   --out     an existing folder; the results are saved into DIR/RepairedFiles
//             as the save command saves them (an existing RepairedFiles is
//             reused, an existing name gets a "Copy(n)_" name: nothing is
//             replaced). Without it they stay in the private work folder,
//             which is removed at exit.
// The repairs run on the repair thread, as in the program.
// Exit status: 2 for bad arguments, 1 when a FILE could not be read, else 0.
#include "CommandLine.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/RepairThread.h"
#include "photo_repair/engine/SaveResults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

int Usage(const char *why)
{
    std::fprintf(stderr, "repair_photo: %s (usage: repair_photo [--sample FILE] [--out DIR] FILE...)\n", why);
    return 2;
}

bool Readable(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

// The tool's repair loops, run on the repair thread as the window's are.
class ToolLoops : public RepairLoopOwner
{
public:
    ToolLoops(const QStringList &files, const QString &sample) : files_(files), sample_(sample) {}

    void RepairJpegWithSample() override { Loop(); }
    void RepairHeicWithSample() override { Loop(); }
    void RepairCheckedFiles() override { Loop(); }

    struct Result
    {
        QString file;
        QString suffix;
        RepairOutcome outcome;
    };
    QVector<Result> results;

private:
    void Loop()
    {
        for (const QString &file : files_) {
            if (RepairState::AbortRequested)
                break;
            const RepairOutcome outcome =
                sample_.isEmpty() ? RepairOneFile(file) : RepairOneFileWithSample(sample_, file);
            results.append({file, QFileInfo(file).suffix(), outcome});
        }
    }

    QStringList files_;
    QString sample_;
};

// The save command's questions answered as the tool does: the output
// folder reused, existing names given a "Copy(n)_" name.
class ReuseFolder : public RepairQuestion
{
public:
    void Ask() override
    {
        RepairState::FolderRenamed = 0;
        RepairState::FolderOverwrite = 1;
    }
};

class RenameAll : public RepairQuestion
{
public:
    void Ask() override { RepairState::RenameAll = 1; }
};

QString FailureText(const RepairOutcome &outcome, bool *unreadable)
{
    switch (outcome.status) {
    case RepairOutcome::Status::NotAvailable:
        return QStringLiteral("not available yet");
    case RepairOutcome::Status::CannotOpen:
        *unreadable = true;
        return QStringLiteral("cannot read: ") + outcome.reason;
    case RepairOutcome::Status::TooLarge:
        return QStringLiteral("2 GiB or larger");
    case RepairOutcome::Status::Ran:
        if (!outcome.reason.isEmpty())
            return outcome.reason;
        break;
    case RepairOutcome::Status::NoRoad:
        break;
    }
    return outcome.invalidFiles > 0 ? QStringLiteral("invalid file") : QStringLiteral("no output");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line =
        ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--sample"), QStringLiteral("--out")});
    if (!line.error.isEmpty())
        return Usage(qPrintable(line.error));
    const QString sample = line.values.value(QStringLiteral("--sample"));
    const QString out = line.values.value(QStringLiteral("--out"));
    const QStringList &files = line.files;
    if (files.isEmpty())
        return Usage("no file given");
    if (!sample.isEmpty() && !Readable(sample))
        return Usage("the sample file cannot be read");
    if (!out.isEmpty() && !QFileInfo(out).isDir())
        return Usage("--out is not an existing folder");

    QElapsedTimer timer;
    timer.start();
    if (!BeginRepairRun()) {
        std::fprintf(stderr, "repair_photo: the work folder cannot be made\n");
        return 2;
    }
    ToolLoops loops(files, sample);
    const PhotoRoad sampleRoad = sample.isEmpty() ? PhotoRoad::None : PhotoRoadOf(QFileInfo(sample).suffix());
    RepairState::SampleJpegChosen = sampleRoad == PhotoRoad::Jpeg ? 1 : 0;
    RepairState::SampleHeicChosen = sampleRoad == PhotoRoad::Heic ? 1 : 0;
    {
        QRepairThread thread;
        thread.Owner = &loops;
        thread.StartOrResume();
        thread.wait();
    }
    EndRepairRun();

    bool saving = false;
    if (!out.isEmpty()) {
        RepairState::FolderExistDialog = std::make_unique<ReuseFolder>();
        RepairState::FileExistDialog = std::make_unique<RenameAll>();
        saving = BeginSavingResults(QFileInfo(out).absoluteFilePath());
    }
    int repaired = 0;
    int failed = 0;
    bool unreadable = false;
    for (const ToolLoops::Result &result : loops.results) {
        QStringList made;
        QString notSaved;
        for (int i = 0; i < result.outcome.outputPaths.size(); ++i) {
            if (!QFileInfo(result.outcome.outputPaths[i]).isFile())
                continue;
            QString saved = result.outcome.outputPaths[i];
            QString why;
            if (saving && !CopyResultToDestination(result.outcome.outputNames[i], result.suffix, &saved, &why)) {
                notSaved = why;
                continue;
            }
            made << saved;
        }
        QString detail;
        if (!made.isEmpty()) {
            ++repaired;
            detail = QStringLiteral("outputs=%1").arg(made.size());
            for (int i = 1; i < made.size(); ++i)
                detail += QStringLiteral(" | ") + made[i];
        } else {
            ++failed;
            detail = notSaved.isEmpty() ? FailureText(result.outcome, &unreadable)
                                        : QStringLiteral("not saved: ") + notSaved;
        }
        const QString text = QStringLiteral("%1\t%2\t%3\t%4\n")
                                 .arg(made.isEmpty() ? QStringLiteral("failed") : QStringLiteral("repaired"),
                                      result.file, made.isEmpty() ? QStringLiteral("-") : made.first(), detail);
        std::fputs(text.toLocal8Bit().constData(), stdout);
    }
    if (saving)
        EndSavingResults();
    std::printf("files=%d repaired=%d failed=%d seconds=%.3f\n", int(files.size()), repaired, failed,
                timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return unreadable ? 1 : 0;
}
