// Repairs photos from the command line through the photo repair engine, one
// line per file:
//
//   <verdict>\t<input>\t<output path or ->\t<detail>\tdjpeg=<oracle>
//
// verdict, of the first output the engine listed that exists and decodes
// (column 3; detail "outputs=N" and the others): "repaired" when the JPEG
// decoder reads it without a word, "repaired with visible damage" when it
// warns (detail then ends with "| decoder: " and its first warning);
// "failed" when there is no such output, with the reason (not available
// yet, cannot read: <why>, 2 GiB or larger, no output, invalid file, does
// not decode: <decoder's words>, not saved: <why>, the sentence of a sample
// that cannot serve or of a repair with a sample that could not be made,
// or what the HEIC rebuild gave up on: "not recognised", "no header for 31
// slices in MetaFirst order"...).
// The last column is the outside oracle on column 3: djpeg=accepts (exit
// 0), warns (2), rejects (any other end), "-" for no JPEG output, absent
// when djpeg is not installed.
// Last line: files=N repaired=N damaged=N failed=N seconds=S (the time of
// the repairs and the saving; djpeg's runs left out).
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
#include "photo_repair/engine/RepairSample.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/RepairThread.h"
#include "photo_repair/engine/SaveResults.h"
#include "platform/ProcessRunner.h"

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
    ToolLoops(const QStringList &files, const QString &sample, const SampleFitness &fitness)
        : files_(files), sample_(sample), fitness_(fitness)
    {
    }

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
            RepairOutcome outcome;
            if (sample_.isEmpty()) {
                outcome = RepairOneFile(file);
            } else if (fitness_.usable
                       || PhotoRoadOf(QFileInfo(file).suffix()) != PhotoRoadOf(QFileInfo(sample_).suffix())) {
                outcome = RepairOneFileWithSample(sample_, file);
            } else {
                outcome.status = RepairOutcome::Status::Ran; // the sample cannot serve: nothing tried
                outcome.reason = fitness_.why;
            }
            results.append({file, QFileInfo(file).suffix(), outcome});
        }
    }

    QStringList files_;
    QString sample_;
    SampleFitness fitness_;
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

// What djpeg, the oracle outside the engine, says of a repaired file.
QString DjpegSays(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.read(2) != QByteArray("\xff\xd8", 2))
        return QStringLiteral("-");
    platform::LinuxProcessRunner runner;
    const platform::ProcessResult result =
        runner.Run(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path}, 120000);
    if (!result.started)
        return QStringLiteral("absent");
    if (result.finished && !result.crashed && result.exitCode == 0)
        return QStringLiteral("accepts");
    if (result.finished && !result.crashed && result.exitCode == 2)
        return QStringLiteral("warns");
    return QStringLiteral("rejects");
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
    const SampleFitness fitness = sample.isEmpty() ? SampleFitness{true, QString()} : CheckRepairSample(sample);
    ToolLoops loops(files, sample, fitness);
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
    qint64 oracleNanoseconds = 0;
    int repaired = 0;
    int damaged = 0;
    int failed = 0;
    bool unreadable = false;
    for (const ToolLoops::Result &result : loops.results) {
        const RepairOutcome &outcome = result.outcome;
        QStringList made;
        QString notSaved;
        PhotoCheck first;
        for (int i = 0; i < outcome.outputPaths.size(); ++i) {
            const PhotoCheck check = outcome.outputChecks.value(i);
            if (!QFileInfo(outcome.outputPaths[i]).isFile() || check.verdict == PhotoVerdict::Failed)
                continue;
            QString saved = outcome.outputPaths[i];
            QString why;
            if (saving && !CopyResultToDestination(outcome.outputNames[i], result.suffix, &saved, &why)) {
                notSaved = why;
                continue;
            }
            if (made.isEmpty())
                first = check;
            made << saved;
        }
        QString detail;
        if (!made.isEmpty()) {
            ++(first.verdict == PhotoVerdict::Repaired ? repaired : damaged);
            detail = QStringLiteral("outputs=%1").arg(made.size());
            for (int i = 1; i < made.size(); ++i)
                detail += QStringLiteral(" | ") + made[i];
            if (first.verdict == PhotoVerdict::RepairedWithDamage)
                detail += QStringLiteral(" | decoder: ") + first.decoderMessage;
        } else {
            ++failed;
            first.verdict = PhotoVerdict::Failed;
            detail = notSaved.isEmpty() ? FailureText(outcome, &unreadable) : QStringLiteral("not saved: ") + notSaved;
        }
        const QString output = made.isEmpty() ? QString() : made.first();
        QElapsedTimer oracle;
        oracle.start();
        const QString djpeg = DjpegSays(output);
        oracleNanoseconds += oracle.nsecsElapsed();
        const QString text = QStringLiteral("%1\t%2\t%3\t%4\tdjpeg=%5\n")
                                 .arg(PhotoVerdictText(first.verdict), result.file,
                                      output.isEmpty() ? QStringLiteral("-") : output, detail, djpeg);
        std::fputs(text.toLocal8Bit().constData(), stdout);
    }
    if (saving)
        EndSavingResults();
    std::printf("files=%d repaired=%d damaged=%d failed=%d seconds=%.3f\n", int(files.size()), repaired, damaged,
                failed, (timer.nsecsElapsed() - oracleNanoseconds) / 1e9);
    std::fflush(stdout);
    return unreadable ? 1 : 0;
}
