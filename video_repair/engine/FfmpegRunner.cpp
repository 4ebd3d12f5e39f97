/*
 * Finds the ffmpeg program, runs it under a time limit and a stop test, and turns what it leaves
 * behind into a result or a reason. RunFfmpeg makes files in the work folder and judges them by
 * exit code and output. The other two runs write no file: DecodesCleanly decodes a finished video
 * and takes any error line as a failure, and KeptPartOf adds up its stored packets to compare them
 * with the media data of the damaged input. All three look the program up anew, so a changed
 * setting holds from the next run on.
 */
#include "video_repair/engine/FfmpegRunner.h"

#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "video_repair/engine/KeptMedia.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kNotAvailable = QStringLiteral("ffmpeg is not available on this system");

// Reads from the end and skips blank lines, since error output mostly closes with a line break:
// "a", "b" and an empty line give "b". Text with nothing but blanks gives an empty string.
QString LastLine(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromUtf8(*it).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

} // namespace

// The tests go from cause to consequence: a run that was stopped or timed out may also have a bad
// exit code and no output, and must not be reported as an ffmpeg error. The text is empty in
// exactly the case where Succeeded() is true.
QString FfmpegResult::Reason() const
{
    if (!started)
        return notStartedReason.isEmpty() ? QStringLiteral("ffmpeg could not be started") : notStartedReason;
    if (stopped)
        return QStringLiteral("stopped");
    if (timedOut)
        return QStringLiteral("ffmpeg did not finish in time");
    if (exitCode != 0) {
        if (!lastErrorLine.isEmpty())
            return QStringLiteral("ffmpeg: ") + lastErrorLine;
        return exitCode < 0 ? QStringLiteral("ffmpeg ended abnormally")
                            : QStringLiteral("ffmpeg ended with code %1").arg(exitCode);
    }
    if (!outputPresent)
        return QStringLiteral("ffmpeg wrote no output");
    return {};
}

// A settings store that cannot be opened counts as no choice made, and the search path is used.
// `why` is written only on failure and may be null.
QString FindFfmpegProgram(QString *why)
{
    const auto store = platform::Settings().Open(platform::SettingsLocationForRegistryPath(KinoveldSettingsRegPath));
    const QString configured = store ? store->Value(FfmpegPathSetting).toString() : QString();
    QString program;
    if (!configured.isEmpty()) {
        // The user's choice holds: an unusable one is reported, not replaced.
        const QFileInfo info(configured);
        // The absolute path matters because RunFfmpeg starts the program with the work folder as
        // its working directory.
        if (info.isFile() && info.isExecutable())
            program = info.absoluteFilePath();
    } else {
        program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    }
    if (program.isEmpty() && why)
        *why = kNotAvailable;
    return program;
}

int FfmpegMuxTimeLimitMs(quint64 inputBytes)
{
    const quint64 step = quint64(100) << 20;
    // Rounds up to started steps: 250 MiB make 3 steps, 120 + 90 = 210 seconds, returned as
    // 210000. An empty input still gets 120 seconds.
    const quint64 steps = (inputBytes + step - 1) / step;
    const quint64 seconds = 120 + 30 * steps;
    // The cap keeps the conversion to int from overflowing for enormous inputs.
    return int(std::min<quint64>(seconds * 1000, quint64(INT_MAX)));
}

// The caller's last argument must be the output, as a bare file name. Anything that could lead out
// of the work folder is refused before ffmpeg is looked for, and each early return leaves
// `started` false with its reason set.
FfmpegResult ThreadVideoRepair::RunFfmpeg(const QStringList &arguments, int limitMs)
{
    FfmpegResult result;
    const QString output = arguments.isEmpty() ? QString() : arguments.last();
    if (output.isEmpty() || output.contains(QLatin1Char('/')) || output == QLatin1String(".")
        || output == QLatin1String("..")) {
        result.notStartedReason = QStringLiteral("the ffmpeg output is not a file name in the work folder");
        return result;
    }
    if (m_RepairedFolder.isEmpty() || !QFileInfo(m_RepairedFolder).isDir()) {
        result.notStartedReason = QStringLiteral("the work folder is missing");
        return result;
    }
    QString why;
    const QString program = FindFfmpegProgram(&why);
    if (program.isEmpty()) {
        result.notStartedReason = why;
        return result;
    }

    QStringList args = FfmpegFixedArguments + arguments;
    // The prefix makes ffmpeg take the name as a file even when it holds a colon, which could read
    // as a protocol, or begins with a dash, which could read as an option.
    args.last() = QStringLiteral("file:") + output;
    platform::ProcessOptions options;
    options.workingDirectory = m_RepairedFolder;
    options.timeoutMs = limitMs;
    options.stopRequested = [this] {
        // Destroying the job ends the run at once, but a stop request is held back while
        // FfmpegMuxRunning is set, so that such a run can finish its file.
        return m_Destroying.load() || (gVideoRepair.RepairStopRequested && !gVideoRepair.FfmpegMuxRunning);
    };
    qDebug().noquote() << "ffmpeg" << args.join(QLatin1Char(' '));
    const platform::ProcessResult run = platform::Processes().Run(program, args, options);

    result.started = run.started;
    if (!run.started)
        result.notStartedReason = QStringLiteral("ffmpeg could not be started: ") + run.errorText;
    result.stopped = run.stopped;
    result.timedOut = run.timedOut;
    result.exitCode = run.exitCode;
    result.lastErrorLine = LastLine(run.standardError);
    const QFileInfo made(m_RepairedFolder + QLatin1Char('/') + output);
    // The file itself is looked at as well as the exit code: a link, a folder or an empty file
    // does not count as output.
    result.outputPresent = made.isFile() && !made.isSymLink() && made.size() > 0;
    return result;
}

// Decodes the whole file into ffmpeg's null output, which keeps nothing. `why` must not be null;
// it is written on each failure and left alone on success.
bool ThreadVideoRepair::DecodesCleanly(const QString &path, QString *why)
{
    QString notFound;
    const QString program = FindFfmpegProgram(&notFound);
    if (program.isEmpty()) {
        *why = notFound;
        return false;
    }
    // The first video stream (a cover picture is none) and every sound
    // stream: a file in which ffmpeg finds no video, as when it takes the
    // bytes for some raw sound format, is no repaired movie.
    const QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-v"),
                              QStringLiteral("error"),    QStringLiteral("-i"),           QStringLiteral("file:") + path,
                              QStringLiteral("-map"),     QStringLiteral("0:V:0"),        QStringLiteral("-map"),
                              QStringLiteral("0:a?"),     QStringLiteral("-f"),           QStringLiteral("null"),
                              QStringLiteral("-")};
    platform::ProcessOptions options;
    // The size is that of the file being checked, not of the damaged input, and a negative one
    // counts as 0.
    options.timeoutMs = FfmpegMuxTimeLimitMs(quint64(std::max<qint64>(0, QFileInfo(path).size())));
    // Unlike in RunFfmpeg, a stop request ends this run whatever FfmpegMuxRunning says.
    options.stopRequested = [this] { return m_Destroying.load() || gVideoRepair.RepairStopRequested.load(); };
    qDebug().noquote() << "ffmpeg decode check" << args.join(QLatin1Char(' '));
    const platform::ProcessResult run = platform::Processes().Run(program, args, options);
    // The first error line is kept here, not the last, because later ones are often only
    // consequences of it.
    const QString first = QString::fromUtf8(run.standardError).section(QLatin1Char('\n'), 0, 0, QString::SectionSkipEmpty).trimmed();
    // Stopped and timed out come before the error text, since a killed run may have printed lines
    // too. Text comes before the exit code because ffmpeg can end with 0 after decoding errors; at
    // this print level, any line at all fails the check.
    if (!run.started)
        *why = QStringLiteral("ffmpeg could not be started to check it: ") + run.errorText;
    else if (run.stopped)
        *why = QStringLiteral("stopped while it was checked");
    else if (run.timedOut)
        *why = QStringLiteral("its check by ffmpeg did not end in time");
    else if (first.contains(QLatin1String("matches no streams")))
        *why = QStringLiteral("ffmpeg finds no video stream in it");
    else if (!first.isEmpty())
        *why = QStringLiteral("it does not decode cleanly: ") + first;
    else if (run.exitCode != 0)
        *why = QStringLiteral("ffmpeg cannot decode it (exit code %1)").arg(run.exitCode);
    else
        return true;
    return false;
}

// Describes how much of the damaged file's media data the repaired file at `path` holds. An empty
// answer has two meanings, a repair found whole or a comparison that could not be made, so callers
// must not read it as proof of a whole repair.
QString ThreadVideoRepair::KeptPartOf(const QString &path)
{
    if (!m_KeptComparable || RoadForSuffix(QFileInfo(m_InputFileName).suffix()) != VideoRoad::IsoBmff)
        return {};
    const platform::RawDevice damaged = OpenVideoFile(m_InputPath);
    if (!damaged.IsOpen())
        return {};
    // The damaged file's media bytes are what the kept bytes are measured against, so without them
    // there is nothing to compare.
    const MediaDataBytes media = IsoMediaDataBytes(damaged);
    if (!media.found || media.bytes == 0)
        return {};
    const QString program = FindFfmpegProgram();
    if (program.isEmpty())
        return {};
    // The packets as they are stored, nothing decoded: the streams the
    // decode check read.
    const QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-v"),
                              QStringLiteral("error"),    QStringLiteral("-i"),           QStringLiteral("file:") + path,
                              QStringLiteral("-map"),     QStringLiteral("0:V:0"),        QStringLiteral("-map"),
                              QStringLiteral("0:a?"),     QStringLiteral("-c"),           QStringLiteral("copy"),
                              QStringLiteral("-f"),       QStringLiteral("framecrc"),     QStringLiteral("-")};
    platform::ProcessOptions options;
    options.timeoutMs = FfmpegMuxTimeLimitMs(quint64(std::max<qint64>(0, QFileInfo(path).size())));
    options.stopRequested = [this] { return m_Destroying.load() || gVideoRepair.RepairStopRequested.load(); };
    const platform::ProcessResult run = platform::Processes().Run(program, args, options);
    // Totals from a run that broke off would be too small and make the repair look more partial
    // than it is.
    if (!run.Succeeded())
        return {};
    const PacketTotals packets = ParseFramecrc(run.standardOutput);
    if (!packets.read || !SoundBytesCopied(m_Analysis.SoundEntryType, packets.soundCodecs))
        return {};
    // Sound counts as lost only when the analysis named a sound entry; a movie without sound loses
    // nothing by having no sound packets.
    const bool soundLost = packets.soundPackets == 0 && !m_Analysis.SoundEntryType.isEmpty();
    const QString kept = PartialRepairText(packets.bytes, media.bytes,
                                           std::max(packets.videoSeconds, packets.soundSeconds), soundLost);
    qDebug().noquote() << "kept" << packets.bytes << "of" << media.bytes << "media bytes:" << packets.videoPackets
                       << "pictures," << packets.soundPackets << "sound frames"
                       << (kept.isEmpty() ? QStringLiteral("(whole)") : kept);
    return kept;
}
