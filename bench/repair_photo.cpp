// Repairs photos from the command line through the photo repair engine, one
// line per file:
//
//   <verdict>\t<input>\t<output path or ->\t<detail>
//
// verdict "repaired" when an output the engine listed exists (column 3 is the
// first; detail "outputs=N" and the others), else "failed" with the reason
// (not available yet, cannot read: <why>, 2 GiB or larger, no output,
// invalid file). Last line: files=N repaired=N failed=N seconds=S.
//
// Usage: repair_photo [--sample FILE] [--out DIR] FILE...
//   --sample  a healthy photo of the same camera to repair with
//   --out     an existing folder; the results go to DIR/RepairedFiles, which
//             must not exist yet. Without it they are removed at exit.
// Exit status: 2 for bad arguments, 1 when a FILE could not be read, else 0.
#include "CommandLine.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/RepairThread.h"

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

// The tool's repair loops, run on the repair thread as the window's are:
// one line per file as it is done.
class ToolLoops : public RepairLoopOwner
{
public:
    ToolLoops(const QStringList &files, const QString &sample) : files_(files), sample_(sample) {}

    void RepairJpegWithSample() override { Loop(); }
    void RepairHeicWithSample() override { Loop(); }
    void RepairCheckedFiles() override { Loop(); }

    int repaired = 0;
    int failed = 0;
    bool unreadable = false;

private:
    void Loop()
    {
        for (const QString &file : files_) {
            if (RepairState::AbortRequested)
                break;
            Report(file, sample_.isEmpty() ? RepairOneFile(file) : RepairOneFileWithSample(sample_, file));
        }
    }

    void Report(const QString &file, const RepairOutcome &outcome)
    {
        QStringList made;
        for (const QString &path : outcome.outputPaths) {
            if (QFileInfo(path).isFile())
                made << path;
        }
        QString detail;
        if (!made.isEmpty()) {
            ++repaired;
            detail = QStringLiteral("outputs=%1").arg(made.size());
            for (int i = 1; i < made.size(); ++i)
                detail += QStringLiteral(" | ") + made[i];
        } else {
            ++failed;
            switch (outcome.status) {
            case RepairOutcome::Status::NotAvailable:
                detail = QStringLiteral("not available yet");
                break;
            case RepairOutcome::Status::CannotOpen:
                detail = QStringLiteral("cannot read: ") + outcome.reason;
                unreadable = true;
                break;
            case RepairOutcome::Status::TooLarge:
                detail = QStringLiteral("2 GiB or larger");
                break;
            case RepairOutcome::Status::Ran:
            case RepairOutcome::Status::NoRoad:
                detail = outcome.invalidFiles > 0 ? QStringLiteral("invalid file") : QStringLiteral("no output");
                break;
            }
        }
        const QString line = QStringLiteral("%1\t%2\t%3\t%4\n")
                                 .arg(made.isEmpty() ? QStringLiteral("failed") : QStringLiteral("repaired"), file,
                                      made.isEmpty() ? QStringLiteral("-") : made.first(), detail);
        std::fputs(line.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }

    QStringList files_;
    QString sample_;
};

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
    QString workFolder;
    if (!out.isEmpty()) {
        if (!QFileInfo(out).isDir())
            return Usage("--out is not an existing folder");
        workFolder = QFileInfo(out).absoluteFilePath() + QStringLiteral("/RepairedFiles");
        if (QFileInfo::exists(workFolder) || QFileInfo(workFolder).isSymLink())
            return Usage("the output folder's RepairedFiles exists already");
    }

    QElapsedTimer timer;
    timer.start();
    if (!BeginRepairRun(workFolder)) {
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
    std::printf("files=%d repaired=%d failed=%d seconds=%.3f\n", int(files.size()), loops.repaired, loops.failed,
                timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return loops.unreadable ? 1 : 0;
}
