// The repair job: for each video of the list the work folder "Repaired"
// and the index file, the road chosen by the suffix with the searches and
// the reference that the roads share, then the report and the overall
// progress. Inputs and the reference are only ever opened read-only.
#include "video_repair/engine/ThreadVideoRepair.h"

#include "platform/FileAttributes.h"
#include "platform/PlatformPaths.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstring>

namespace {

constexpr quint64 kMiB = quint64(1) << 20;
const QString kNotAvailable = QStringLiteral("not available yet");
const QString kCannotOpen = QStringLiteral("cannot be opened");

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Picks which of two status signals ReportNotRepaired emits: these three roads answer through
// WriteAVIFileStatus, the others through WriteStatus.
bool ReportsWithAviStatus(VideoRoad road)
{
    return road == VideoRoad::Avi || road == VideoRoad::Matroska || road == VideoRoad::Mpeg;
}

// Every name in `folder`, hidden ones too.
QStringList WorkFolderNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

QString ThreadVideoRepair::LogFolder()
{
    return platform::ProgramLogFolder(QStringLiteral("kinoveld"));
}

platform::RawDevice ThreadVideoRepair::OpenVideoFile(const QString &path)
{
    // A folder or a missing path gives an unopened device, so callers have one test, IsOpen(), for
    // each kind of failure.
    if (!QFileInfo(path).isFile())
        return {};
    return platform::RawDevice::Open(path);
}

// Prepares both places a repair writes to, the "Repaired" folder under `base` and the log file. On
// failure it returns false with the text in *problem; members set up to that point keep their
// values, so m_RepairedFolder can name a folder that was never opened.
bool ThreadVideoRepair::EnterWorkFolder(const QString &base, QString *problem)
{
    gVideoRepair.WorkBaseFolder.Set(base);
    m_RepairedFolder = base + QStringLiteral("/Repaired");
    m_WorkFolderNames.clear();
    const QFileInfo before(m_RepairedFolder);
    // exists() follows links and is false for a dangling one. Counting the link itself keeps an
    // entry that was already there from being listed as created by this program.
    const bool existed = before.exists() || before.isSymLink();
    int error = 0;
    m_RepairedDir = platform::TargetFolder::OpenPath(base, &error).EnterChild(QStringLiteral("Repaired"), &error);
    if (!m_RepairedDir.IsOpen()) {
        *problem = QStringLiteral("the work folder cannot be created: ") + SystemError(error);
        return false;
    }
    // The list of created folders outlives one video, so the second video in the same folder must
    // not add the path again.
    if (!existed && !gVideoRepair.CreatedWorkFolders.Get().contains(m_RepairedFolder))
        gVideoRepair.CreatedWorkFolders.Append(m_RepairedFolder);
    // This is the baseline RecordWrittenFiles compares against, so it has to be taken before the
    // road writes its first file.
    m_WorkFolderNames = WorkFolderNames(m_RepairedFolder);
    // The index file is the program's own log, kept in its log folder (made
    // private to the user): nothing of it lands beside the user's videos.
    const QString logFolder = LogFolder();
    if (!QDir().mkpath(logFolder)) {
        *problem = QStringLiteral("the program's log folder cannot be created: ") + logFolder;
        return false;
    }
    QFile::setPermissions(logFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_LogFilePath = logFolder + QStringLiteral("/logFile.txt");
    m_LogFile = platform::TargetFolder::OpenPath(logFolder, &error).OpenForOverwrite(QStringLiteral("logFile.txt"), &error);
    if (!m_LogFile.IsOpen()) {
        *problem = QStringLiteral("the index file cannot be created: ") + SystemError(error);
        return false;
    }
    return true;
}

// Finds new files by comparing folder listings, since the roads don't hand over the names they
// write. With a baseline of {a.avi} and a folder now holding {a.avi, b.avi}, b.avi alone is
// recorded. The comparison is by name, so a file that was there before and has been overwritten is
// not recorded.
void ThreadVideoRepair::RecordWrittenFiles()
{
    if (m_RepairedFolder.isEmpty())
        return;
    const QStringList known = gVideoRepair.WrittenFiles.Get() + gVideoRepair.CreatedWorkFolders.Get();
    for (const QString &name : WorkFolderNames(m_RepairedFolder)) {
        if (m_WorkFolderNames.contains(name))
            continue;
        const QString path = m_RepairedFolder + QLatin1Char('/') + name;
        if (known.contains(path))
            continue;
        const QFileInfo made(path);
        // isDir() follows links, so a link to a folder would pass as a folder without the second
        // test; it is listed as a file instead.
        if (made.isDir() && !made.isSymLink())
            gVideoRepair.CreatedWorkFolders.Append(path);
        else
            gVideoRepair.WrittenFiles.Append(path);
    }
    // The new listing becomes the baseline, so a second call does not go through the same names
    // again.
    m_WorkFolderNames = WorkFolderNames(m_RepairedFolder);
}

// Leaves m_RepairedDir open; RepairOneVideo releases that one itself after the report.
void ThreadVideoRepair::CloseVideoFiles()
{
    m_LogFile.Close();
    m_InputFile.Close();
    m_ReferenceFile.Close();
}

void ThreadVideoRepair::RepairVideos(const QStringList &files, const QString &referencePath)
{
    emit OverAllProgressValue(0, 0);
    CloseVideoFiles();
    // A stop left over from an earlier job would otherwise end the loop before its first video.
    gVideoRepair.RepairStopRequested = false;
    // Drawn once per job, so the videos of one list share the same key.
    m_IndexKey = QRandomGenerator::system()->generate64();
    const uint n = uint(files.size());
    if (gVideoRepair.ReferenceRepairMode)
        emit disableAddReferenceBtn();
    emit ShowOverAllProgressBar();
    emit OverAllProgressBarMax(n);
    for (uint i = 0; i < n; ++i) {
        // A stop raised while a video is being repaired takes effect here, after RepairOneVideo
        // has sent that video's report.
        if (gVideoRepair.RepairStopRequested)
            return;
        if (!RepairOneVideo(files.at(int(i)), referencePath))
            return;
        // A single video leaves the overall progress at 0. With three videos, the second one done
        // gives 2 and 200 / 3 = 66 percent; the product is formed in 64 bits so that it cannot
        // wrap.
        if (n == 1)
            emit OverAllProgressValue(0, 0);
        else
            emit OverAllProgressValue(i + 1, uint(quint64(i + 1) * 100 / n));
    }
}

// Runs one video from work folder to report. The outcome is read from m_StatusSeen and
// m_StatusRepaired, then confirmed against the file on disk. The return value is not the outcome:
// false means the rest of the list must not be run, while a failed repair normally returns true.
bool ThreadVideoRepair::RepairOneVideo(const QString &path, const QString &jobReference)
{
    // These fields collect what the road says about one video; without the reset, the report would
    // carry text or a status over from the previous one.
    m_RouteSummary.clear();
    m_RouteDetail.clear();
    m_RouteOutput.clear();
    m_KeptPart.clear();
    m_KeptComparable = true;
    m_StatusSeen = false;
    m_StatusRepaired = false;
    const QFileInfo info(path);

    // Work folder: the chosen folder when it exists, else beside the video.
    const QString custom = gVideoRepair.CustomRepairFolder.Get();
    const bool beside = custom.isEmpty() || !QFileInfo(custom).isDir();
    const QString base = beside ? info.absolutePath() : QFileInfo(custom).absoluteFilePath();
    QString workProblem;
    // EnterWorkFolder has to stay on the left of the &&: it must run for a chosen folder too,
    // where `beside` is false. The folder is hidden only beside the video, and failing to hide it
    // does not stop the repair.
    if (EnterWorkFolder(base, &workProblem) && beside) {
        QString why;
        if (!platform::SetHiddenAttribute(m_RepairedFolder, &why))
            qDebug().noquote() << "work folder left visible:" << why;
    }

    m_InputFile = OpenVideoFile(path);
    const QString reference = gVideoRepair.ReferenceRepairMode ? jobReference : QString();
    m_InputPath = path;
    m_InputFileName = info.fileName();
    const qint64 size = m_InputFile.IsOpen() ? m_InputFile.Size() : 0;
    // Size() is signed; a negative value cast straight to quint64 would become a huge size and
    // stretch the searches far past the file.
    m_InputSize = size > 0 ? quint64(size) : 0;
    gVideoRepair.CurrentInputSize = m_InputSize;
    gVideoRepair.CurrentInputFullPath.Set(info.absolutePath() + QLatin1Char('/') + m_InputFileName);
    // The last dot counts: "clip.old.avi" gives "avi", and a name without a dot gives an empty
    // suffix.
    const int dot = m_InputFileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? m_InputFileName.mid(dot + 1) : QString();
    gVideoRepair.ThreeGppInput = suffix == QLatin1String("3gp") || suffix == QLatin1String("3g2");
    emit WriteProcessingStatus(m_InputPath);

    const VideoRoad road = RoadForSuffix(suffix);
    bool goOn = true;
    if (!m_InputFile.IsOpen())
        ReportNotRepaired(road, kCannotOpen);
    else if (!workProblem.isEmpty())
        ReportNotRepaired(road, workProblem);
    else
        goOn = RunRoad(road, reference);

    CloseVideoFiles();
    // When the work folder could not be entered, the baseline may be empty, and files that were
    // already there would be recorded as written by this job.
    if (workProblem.isEmpty())
        RecordWrittenFiles();
    // Read once, so the fallback status and the wording of the report agree even if a stop arrives
    // in between.
    const bool stopped = gVideoRepair.RepairStopRequested;
    if (!m_StatusSeen && !stopped && goOn) // a road that gave no result still gets one
        ReportNotRepaired(road, m_RouteDetail.isEmpty() ? QStringLiteral("the road gave no result") : m_RouteDetail);
    bool repaired = m_StatusSeen && m_StatusRepaired;
    QString output;
    if (repaired) {
        output = OutputPath();
        const QFileInfo made(output);
        // A road's claim of success does not count without a file that has content; otherwise the
        // report would name an output the user cannot open.
        if (!made.isFile() || made.size() == 0) {
            repaired = false;
            output.clear();
            m_RouteDetail = QStringLiteral("no repaired file was written");
        }
    }
    // The text is built as road name, summary if there is one, then the reason for failure or the
    // part that was kept, joined by ": ".
    QString detail = RoadName(road);
    if (!m_RouteSummary.isEmpty())
        detail += QStringLiteral(": ") + m_RouteSummary;
    if (!repaired) {
        QString why = m_RouteDetail;
        if (why.isEmpty())
            why = stopped || !goOn ? QStringLiteral("stopped") : QStringLiteral("not repaired");
        detail += QStringLiteral(": ") + why;
    } else if (!m_KeptPart.isEmpty()) {
        detail += QStringLiteral(": partly repaired: ") + m_KeptPart;
        emit PartialRepair(m_InputFileName, m_KeptPart);
    }
    emit VideoReport(m_InputFileName, repaired, output, detail);
    m_RepairedDir = platform::TargetFolder();
    return goOn;
}

// A road that writes under another name sets m_RouteOutput; otherwise the output has the input's
// name inside "Repaired".
QString ThreadVideoRepair::OutputPath() const
{
    return m_RouteOutput.isEmpty() ? m_RepairedFolder + QLatin1Char('/') + m_InputFileName : m_RouteOutput;
}

// Turns "the road wrote something" into "the result may count as repaired". A false `written` is
// passed through, and after a stop the value is returned unchecked. An output that cannot be
// checked, or that fails the check, gives false with the reason in m_RouteDetail.
bool ThreadVideoRepair::CheckedResult(bool written)
{
    if (!written || gVideoRepair.RepairStopRequested)
        return written;
    const QString output = OutputPath();
    // A missing or empty file is the job's own finding (RepairOneVideo).
    if (QFileInfo(output).size() <= 0)
        return true;
    if (!m_Roads.CheckOutput)
        m_RouteDetail = QStringLiteral("the repaired file cannot be checked");
    else if (m_Roads.CheckOutput(*this, output, &m_RouteDetail)) {
        // Measured only after the check has passed. A non-empty text makes RepairOneVideo report
        // the video as partly repaired.
        if (m_Roads.MeasureKept)
            m_KeptPart = m_Roads.MeasureKept(*this, output);
        return true;
    }
    qDebug().noquote() << "not repaired:" << output << m_RouteDetail;
    return false;
}

void ThreadVideoRepair::ReportNotRepaired(VideoRoad road, const QString &reason)
{
    m_RouteDetail = reason;
    if (ReportsWithAviStatus(road))
        emit WriteAVIFileStatus(false, m_InputFileName);
    else
        emit WriteStatus(false, false, m_InputFileName, false);
}

// False means "go on without a reference", not that the repair failed. On true, m_ReferenceFile is
// open and its size and first read offset are set.
bool ThreadVideoRepair::OpenReference(const QString &path, VideoRoad road)
{
    if (path.isEmpty())
        return false;
    m_ReferenceFile = OpenVideoFile(path);
    if (!m_ReferenceFile.IsOpen()) {
        qDebug().noquote() << "reference cannot be opened, the road goes on without it:" << path;
        return false;
    }
    const qint64 size = m_ReferenceFile.Size();
    m_ReferenceSize = size > 0 ? quint64(size) : 0;
    m_MovieBoxSize = 0;
    m_MovieBoxOffset = 0;
    // The roads read the reference's tail first: the last 3 MiB, or 6 MiB of
    // one above 2 GiB.
    const bool small = m_ReferenceSize < 3 * kMiB;
    // A 10 MiB reference is read from 7 MiB on, one of 3072 MiB from 3066 MiB on. Below 3 MiB the
    // offset is 0, because the unsigned subtraction would wrap.
    const quint64 tail = m_ReferenceSize > 2048 * kMiB ? 6 * kMiB : 3 * kMiB;
    m_ReadOffset = small ? 0 : m_ReferenceSize - tail;
    const quint32 range = small ? 5000 : 50000;
    if (road == VideoRoad::Avi) {
        emit setProgressvalue(range);
    } else if (road == VideoRoad::Matroska) {
        emit ShowProgressBar();
        emit FileNamelabel(QFileInfo(path).fileName());
        emit SetProgressBarRange(range);
    } else if (road == VideoRoad::Mpeg) {
        emit SetProgressBarRange(range);
    }
    return true;
}

// The first four roads set up their own progress display and return early; the others share the
// two signals between the switches. IsoBmff is the one road that can return false and so end the
// list.
bool ThreadVideoRepair::RunRoad(VideoRoad road, const QString &reference)
{
    switch (road) {
    case VideoRoad::Avi:
        RunAviRoad(reference);
        return true;
    case VideoRoad::Asf:
        RunAsfRoad(reference);
        return true;
    case VideoRoad::Matroska:
        RunMatroskaRoad(reference);
        return true;
    case VideoRoad::Mpeg:
        RunMpegRoad(reference);
        return true;
    default:
        break;
    }

    emit ShowProgressBar();
    emit FileNamelabel(m_InputFileName);
    switch (road) {
    case VideoRoad::Flv:
        // The result is not needed: without a reference, m_ReferenceFile simply stays closed while
        // the road runs.
        OpenReference(reference, VideoRoad::Flv);
        if (m_Roads.Flv)
            m_Roads.Flv(*this, m_InputFileName);
        else
            ReportNotRepaired(road, kNotAvailable);
        m_ReferenceFile.Close();
        return true;
    case VideoRoad::Dat: {
        const QString videoPath = gVideoRepair.CurrentInputFullPath.Get();
        qDebug().noquote() << videoPath;
        // An unset road is passed on as an empty function, which RunReportedRoad reports as not
        // available. Capturing by reference is fine because the call is over before videoPath goes
        // out of scope.
        RunReportedRoad(m_Roads.Dat ? std::function<bool()>([&] { return m_Roads.Dat(*this, videoPath); }) : nullptr);
        return true;
    }
    case VideoRoad::Mts:
        RunReportedRoad(m_Roads.Mts ? std::function<bool()>([&] { return m_Roads.Mts(*this); }) : nullptr);
        return true;
    case VideoRoad::IsoBmff:
        if (m_Roads.IsoBmff)
            return m_Roads.IsoBmff(*this, reference);
        ReportNotRepaired(road, kNotAvailable);
        return true;
    default:
        return true;
    }
}

void ThreadVideoRepair::RunReportedRoad(const std::function<bool()> &row)
{
    bool repaired = false;
    if (row)
        repaired = row();
    else
        m_RouteDetail = kNotAvailable;
    // Reported even after a stop, then as not repaired.
    if (gVideoRepair.RepairStopRequested) {
        repaired = false;
        m_RouteDetail = QStringLiteral("stopped");
    }
    emit WriteStatus(repaired, false, m_InputFileName, false);
}

void ThreadVideoRepair::RunAviRoad(const QString &reference)
{
    // Must come before the choice of row below, which depends on whether m_ReferenceFile is open.
    // A reference that cannot be opened therefore leads to the video's own headers.
    OpenReference(reference, VideoRoad::Avi);
    gVideoRepair.RouteWroteOutput = false;
    emit ShowProgressBar();
    emit FileNamelabel(m_InputFileName);
    emit SetProgressBarRange(500000);
    // The bar stands at 400000 for the whole search (once, not per position).
    emit setProgressvalue(400000);
    // An audio chunk ("01wb", the first audio stream) in the first tenth.
    WindowReader reader(m_InputFile);
    // The search returns an offset, negative when nothing is found, so a hit at 0 counts. In a
    // video of 50,000,000 bytes it covers the first 5,000,000.
    const bool hasSound =
        reader.FindFourBytes(0, m_InputSize / 10, "01wb", "01wb", &gVideoRepair.RepairStopRequested) >= 0;
    const auto &row = m_ReferenceFile.IsOpen() ? m_Roads.AviWithReference : m_Roads.AviOwnHeaders;
    if (row)
        row(*this, hasSound);
    else
        ReportNotRepaired(VideoRoad::Avi, kNotAvailable);
}

void ThreadVideoRepair::RunAsfRoad(const QString &reference)
{
    emit ShowProgressBar();
    emit FileNamelabel(m_InputFileName);
    bool repaired = false;
    if (!m_Roads.AsfScanHeader || !m_Roads.AsfRebuild) {
        m_RouteDetail = kNotAvailable;
    } else {
        bool headerUsable = false;
        // Held in a local handle rather than m_ReferenceFile, because AsfScanHeader receives no
        // file and is served through m_InputFile.
        platform::RawDevice referenceFile = reference.isEmpty() ? platform::RawDevice() : OpenVideoFile(reference);
        if (referenceFile.IsOpen()) {
            // The header is taken from the reference, read in the video's place.
            m_InputFile = std::move(referenceFile);
            headerUsable = m_Roads.AsfScanHeader(*this);
            // The rebuild needs the video again, so it is reopened after the scan. This can fail,
            // hence the IsOpen() test before the rebuild.
            m_InputFile = OpenVideoFile(m_InputPath);
        } else {
            if (!reference.isEmpty())
                qDebug().noquote() << "reference cannot be opened, the video's own header is used:" << reference;
            headerUsable = m_Roads.AsfScanHeader(*this);
        }
        if (!m_InputFile.IsOpen())
            m_RouteDetail = kCannotOpen;
        else if (headerUsable)
            repaired = m_Roads.AsfRebuild(*this, m_RepairedFolder);
        else if (m_RouteDetail.isEmpty())
            m_RouteDetail = QStringLiteral("no usable header");
    }
    // After a stop no status is sent, and RepairOneVideo words the report as stopped.
    if (!gVideoRepair.RepairStopRequested)
        emit WriteStatus(repaired, false, m_InputFileName, false);
}

void ThreadVideoRepair::RunMatroskaRoad(const QString &reference)
{
    emit ShowProgressBar();
    emit FileNamelabel(m_InputFileName);
    // Without a usable reference, the road is given the video itself and its size in the
    // reference's place.
    const bool withReference = OpenReference(reference, VideoRoad::Matroska);
    gVideoRepair.RouteWroteOutput = false;
    if (!m_Roads.Matroska)
        ReportNotRepaired(VideoRoad::Matroska, kNotAvailable);
    else if (withReference)
        m_Roads.Matroska(*this, m_ReferenceSize, m_ReferenceFile);
    else
        m_Roads.Matroska(*this, m_InputSize, m_InputFile);
    m_ReferenceFile.Close();
}

void ThreadVideoRepair::RunMpegRoad(const QString &reference)
{
    emit ShowProgressBar();
    emit FileNamelabel(m_InputFileName);
    const bool withReference = OpenReference(reference, VideoRoad::Mpeg);
    gVideoRepair.RouteWroteOutput = false;
    // The first video or audio PES start code anywhere in the video.
    WindowReader reader(m_InputFile);
    // Always looks in the video, even when the road is then handed the reference. The patterns
    // contain zero bytes, so they are four raw bytes and not C strings.
    const bool hasPes = reader.FindFourBytes(0, m_InputSize, "\x00\x00\x01\xE0", "\x00\x00\x01\xC0",
                                             &gVideoRepair.RepairStopRequested)
        >= 0;
    if (!m_Roads.Mpeg)
        ReportNotRepaired(VideoRoad::Mpeg, kNotAvailable);
    else if (withReference)
        m_Roads.Mpeg(*this, hasPes, m_ReferenceFile, m_ReferenceSize);
    else
        m_Roads.Mpeg(*this, hasPes, m_InputFile, m_InputSize);
}
