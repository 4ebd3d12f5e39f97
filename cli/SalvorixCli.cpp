// salvorix-cli: the recovery job from a terminal, on the engines the
// windows use (cli/engine). See UsageText for the commands.
#include "cli/engine/DfxmlReport.h"
#include "cli/engine/DiscImageDrive.h"
#include "cli/engine/DriveListing.h"
#include "cli/engine/RaidMembers.h"
#include "cli/engine/HeadlessScan.h"
#include "core/GlobalApp.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "platform/Platform.h"
#include "platform/PlatformPaths.h"
#include "platform/RawDevice.h"
#include "platform/SuiteBuild.h"
#include "saving/FoundByContentCheck.h"
#include "saving/QSavingFilesThread.h"
#include "saving/SaveDestination.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "fs/common/ScanInfoSource.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSet>
#include <QTemporaryDir>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <termios.h>
#include <unistd.h>

using namespace headless;

namespace {

// The readers of volume images and devices: an AFF4-L container is no
// volume, so its road is not offered here.
const ReaderRoad *VolumeRoadNamed(const QString &name)
{
    // ISO 9660 and UDF discs go one road, the optical scan's.
    const ReaderRoad *road = RoadNamed(name == QLatin1String("udf") ? QStringLiteral("iso") : name);
    return road && road->fileSysKind != FileSysLogicalImage ? road : nullptr;
}

QStringList VolumeRoadNames()
{
    QStringList names;
    for (const QString &name : RoadNames())
        if (VolumeRoadNamed(name))
            names << name;
    names << QStringLiteral("udf");
    return names;
}

enum ExitCode {
    ExitDone = 0,
    ExitUnsaved = 1,
    ExitUsage = 2,
    ExitUnreadable = 3,
    ExitStopped = 4,
    ExitIncomplete = 5,
    ExitDisksLeftOut = 6
};

const char kUsage[] = R"(usage: salvorix-cli list [--image FILE | RAID] [--json]
       salvorix-cli --version
       salvorix-cli scan SOURCE|--resume FILE [--resume-device DEVICE] [--volume ID] [--fs auto|ntfs|fat|exfat|ext|btrfs|hfs|apfs|iso|udf|raw]
                    [--deep] [--types LIST] [--save-scan FILE] [--json] [--dfxml FILE]
                    [--password | --recovery-password | --password-fd N | --key-file FILE]
       salvorix-cli recover SOURCE|--resume FILE --to DIR|--zip FILE [--volume ID] [--fs ...] [--deep]
                    [--types LIST] [--select GLOB | --deleted] [--hash sha256,md5] [--json] [--dfxml FILE]

  list      the drive list's records: kind, size, file system, label, encryption
            (--image FILE: the volumes of an image file as the image pages list them)
  scan      scans SOURCE (an image file or device node holding one volume, a disc
            image, or with --fs raw a whole disk searched by content) and lists what it found
  recover   scans SOURCE, then saves the chosen files into DIR (a new or empty
            folder, never on SOURCE) and checks every saved file
  --volume  the volume of SOURCE's partition table with that ID (list --image SOURCE);
            SOURCE may be a VM disk (VMDK, VDI, VHD, VHDX, QCOW2) or a forensic image (E01, Ex01, AFF)
  RAID      instead of SOURCE: --raid LEVEL,BLOCK_KB,ORDER,DELAY --member FILE|missing ...
            (level 0, 5, 6; order 0 left sync, 1 left async, 2 right sync, 3 right async)
  --resume  go on from a scan kept with --save-scan (its source must be where it was)
  --resume-device DEVICE  with --resume: where more than one connected disk holds a
            volume like the kept one, the one on DEVICE
  --zip     recover into this new zip archive instead of a folder
  --dfxml   also write what was found (scan) or chosen (recover) as DFXML, with byte runs and digests
  --types   all, documents, emails, photos, videos, audio (comma-separated)
  --select  a shell pattern matched against each file's path ("*" crosses "/")
  --deleted only the files found deleted
  --json    one JSON object per line instead of the table
  --password          ask for the password of an encrypted APFS or BitLocker volume (no echo)
  --recovery-password ask for a BitLocker recovery password instead (no echo)
  --password-fd N     read either as one line from file descriptor N
  --key-file FILE     a BitLocker startup key (.BEK) file
  --password=TEXT, --recovery-password=TEXT
                      only with --insecure: the command line is visible to all users
Progress goes to stderr; Ctrl-C stops cleanly (--save-scan keeps what was found).
Exit codes: 0 done, 1 done with files unsaved (listed), 2 bad usage or a refused
destination, 3 the source cannot be read, 4 stopped, 5 done on a forensic image
with members missing, of another image, truncated or damaged, or claiming more
than its data (each named on stderr), 6 list: disks left out that need
administrator rights (run it as root: sudo salvorix-cli list).
)";

int Usage(const QString &why)
{
    std::fprintf(stderr, "salvorix-cli: %s\n%s", qPrintable(why), kUsage);
    return ExitUsage;
}

void Say(const QString &text)
{
    std::fprintf(stderr, "salvorix-cli: %s\n", text.toUtf8().constData());
}

// What the forensic image just opened lacks or holds wrong, on stderr.
void SayNotices(const QString &source)
{
    for (const QString &notice : ForensicSourceNotices())
        Say(QStringLiteral("%1: %2").arg(source, notice));
}

void PrintLine(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

void PrintJson(const QJsonObject &o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
}

// --- Options ------------------------------------------------------------------------------------

struct Options
{
    QString command;
    QString source;
    QString fs = QStringLiteral("auto");
    QString types;
    QString saveScan;
    QString to;
    QString zip; // the archive recover writes instead of a folder
    QString dfxml; // the DFXML report of what was found (scan) or chosen (recover)
    QString select;
    QString hash;
    QString image;
    QString resume; // a scan kept by --save-scan (or the windows), instead of SOURCE
    QString resumeDevice; // of look-alike volumes of a kept scan, the one on this device
    int volume = -1; // the id of a volume of SOURCE's partition table (list --image)
    RaidOptions raid; // a virtual RAID set instead of SOURCE
    bool deep = false;
    bool deleted = false;
    bool json = false;
    // The secret of an encrypted volume: asked on the terminal, read from
    // a file descriptor, or (with --insecure only) given on the command line.
    bool askPassword = false;
    int passwordFd = -1;
    QString literalPassword;
    bool insecure = false;
    // A BitLocker volume: the secret is its recovery password, or a startup key file unlocks it.
    bool recoveryPassword = false;
    QString keyFile;
};

QString ParseOptions(const QStringList &args, Options &o)
{
    if (args.isEmpty())
        return QStringLiteral("no command given");
    o.command = args.first();
    static const QStringList commands{QStringLiteral("list"), QStringLiteral("scan"), QStringLiteral("recover")};
    if (!commands.contains(o.command))
        return QStringLiteral("unknown command \"%1\"").arg(o.command);
    const bool scans = o.command != QLatin1String("list");
    const bool recovers = o.command == QLatin1String("recover");
    bool options = true;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const auto value = [&](QString &target) -> QString {
            if (i + 1 >= args.size())
                return a + QStringLiteral(" needs a value");
            target = args.at(++i);
            return {};
        };
        QString error;
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && a == QLatin1String("--json")) {
            o.json = true;
        } else if (options && a == QLatin1String("--image") && !scans) {
            error = value(o.image);
        } else if (options && scans && a == QLatin1String("--fs")) {
            error = value(o.fs);
        } else if (options && scans && a == QLatin1String("--volume")) {
            QString id;
            error = value(id);
            bool number = false;
            o.volume = id.toInt(&number);
            if (error.isEmpty() && (!number || o.volume < 0))
                error = QStringLiteral("--volume needs the ID \"salvorix-cli list --image SOURCE\" prints");
        } else if (options && scans && a == QLatin1String("--deep")) {
            o.deep = true;
        } else if (options && scans && a == QLatin1String("--password")) {
            o.askPassword = true;
        } else if (options && scans && a.startsWith(QLatin1String("--password="))) {
            o.literalPassword = a.mid(11);
        } else if (options && scans && a == QLatin1String("--recovery-password")) {
            o.recoveryPassword = true;
        } else if (options && scans && a.startsWith(QLatin1String("--recovery-password="))) {
            o.recoveryPassword = true;
            o.literalPassword = a.mid(20);
        } else if (options && scans && a == QLatin1String("--key-file")) {
            error = value(o.keyFile);
        } else if (options && scans && a == QLatin1String("--password-fd")) {
            QString fd;
            error = value(fd);
            bool number = false;
            o.passwordFd = fd.toInt(&number);
            if (error.isEmpty() && (!number || o.passwordFd < 0))
                error = QStringLiteral("--password-fd needs a file descriptor number");
        } else if (options && scans && a == QLatin1String("--insecure")) {
            o.insecure = true;
        } else if (options && scans && a == QLatin1String("--types")) {
            error = value(o.types);
        } else if (options && scans && a == QLatin1String("--dfxml")) {
            error = value(o.dfxml);
        } else if (options && scans && a == QLatin1String("--resume")) {
            error = value(o.resume);
        } else if (options && scans && a == QLatin1String("--resume-device")) {
            error = value(o.resumeDevice);
        } else if (options && scans && !recovers && a == QLatin1String("--save-scan")) {
            error = value(o.saveScan);
        } else if (options && recovers && a == QLatin1String("--zip")) {
            error = value(o.zip);
        } else if (options && recovers && a == QLatin1String("--to")) {
            error = value(o.to);
        } else if (options && recovers && a == QLatin1String("--select")) {
            error = value(o.select);
        } else if (options && recovers && a == QLatin1String("--deleted")) {
            o.deleted = true;
        } else if (options && recovers && a == QLatin1String("--hash")) {
            error = value(o.hash);
        } else if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            error = QStringLiteral("unknown option %1 for %2").arg(a, o.command);
        } else if (scans && o.source.isNull()) {
            o.source = a;
        } else {
            error = QStringLiteral("unexpected argument \"%1\"").arg(a);
        }
        if (!error.isEmpty())
            return error;
    }
    if (o.raid.Given() && (!o.source.isNull() || !o.resume.isNull() || !o.image.isNull()))
        return QStringLiteral("a RAID set (--raid with its --member files) goes without SOURCE, --resume or --image");
    if (scans && o.source.isEmpty() && o.resume.isNull() && !o.raid.Given())
        return QStringLiteral("no SOURCE given");
    if (!o.resumeDevice.isNull() && o.resume.isNull())
        return QStringLiteral("--resume-device goes with --resume FILE");
    if (!o.resume.isNull()) {
        if (!o.source.isNull())
            return QStringLiteral("give SOURCE or --resume FILE, not both");
        if (o.volume >= 0 || o.fs != QLatin1String("auto") || o.deep || !o.types.isNull())
            return QStringLiteral("a resumed scan takes no --volume, --fs, --deep or --types: they were chosen when it ran");
    }
    if (scans && o.fs != QLatin1String("auto") && !VolumeRoadNamed(o.fs))
        return QStringLiteral("unknown file system \"%1\" for --fs (auto, %2)").arg(o.fs, VolumeRoadNames().join(QStringLiteral(", ")));
    if (!o.literalPassword.isNull() && !o.insecure)
        return QStringLiteral("a password on the command line is visible to every user of this machine: give "
                              "--password to be asked for it, or --password-fd N, or add --insecure");
    // --recovery-password alone: asked on the terminal as a password is.
    if (o.recoveryPassword && o.passwordFd < 0 && o.literalPassword.isNull())
        o.askPassword = true;
    if (o.askPassword + (o.passwordFd >= 0) + !o.literalPassword.isNull() + !o.keyFile.isNull() > 1)
        return QStringLiteral("give the password one way only");
    if (recovers && o.to.isEmpty() == o.zip.isEmpty())
        return QStringLiteral("recover needs --to DIR or --zip FILE (one of them)");
    if (recovers && !o.select.isNull() && o.deleted)
        return QStringLiteral("--select and --deleted go one at a time");
    if (recovers && !o.hash.isNull()) {
        for (const QString &name : o.hash.split(QLatin1Char(',')))
            if (name != QLatin1String("sha256") && name != QLatin1String("md5"))
                return QStringLiteral("unknown hash \"%1\" (sha256, md5)").arg(name);
    }
    return {};
}

// --- Secrets ------------------------------------------------------------------------------------

// One line from `fd` (without its line end); null when nothing could be read.
QString ReadSecretLine(int fd)
{
    QByteArray line;
    bool read = false;
    char c = 0;
    while (line.size() < 4096) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        read = true;
        if (c == '\n')
            break;
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = read ? QString::fromUtf8(line) : QString();
    line.fill('\0');
    return text;
}

// The password asked on the terminal with its echo off; null without one.
QString AskSecret(const char *prompt)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return {};
    termios before{};
    const bool terminal = tcgetattr(tty, &before) == 0;
    if (terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    if (::write(tty, prompt, std::strlen(prompt)) < 0) {
        // The prompt is a courtesy; the answer is read all the same.
    }
    const QString text = ReadSecretLine(tty);
    if (terminal)
        tcsetattr(tty, TCSAFLUSH, &before);
    if (::write(tty, "\n", 1) < 0) {
    }
    ::close(tty);
    return text;
}

// The password the options name, into the reader that takes it; false
// with the reason said when it could not be had.
bool TakePassword(const Options &o)
{
    QString secret;
    if (o.askPassword) {
        secret = AskSecret(o.recoveryPassword ? "Recovery password: " : "Password: ");
        if (secret.isNull()) {
            Say(QStringLiteral("there is no terminal to ask the password on: give --password-fd N"));
            return false;
        }
    } else if (o.passwordFd >= 0) {
        secret = ReadSecretLine(o.passwordFd);
        if (secret.isNull()) {
            Say(QStringLiteral("no password could be read from file descriptor %1").arg(o.passwordFd));
            return false;
        }
    } else if (!o.literalPassword.isNull()) {
        secret = o.literalPassword;
    } else {
        return true;
    }
    // The APFS scan (or the BitLocker unlock) takes it and wipes it.
    gApfsPassword = secret;
    secret.fill(QChar(0));
    return true;
}

// --- list ---------------------------------------------------------------------------------------

int RunList(const Options &o)
{
    ImageContainer container = ImageContainer::Plain;
    if (o.raid.Given()) {
        if (QString why; !BuildRaidDriveList(o.raid, &why)) {
            Say(QStringLiteral("the RAID set cannot be read: %1").arg(why));
            return ExitUnreadable;
        }
    } else if (!o.image.isNull()) {
        if (!QFileInfo::exists(o.image) || QFileInfo(o.image).isDir() || !platform::RawDevice::Open(QFileInfo(o.image).absoluteFilePath()).IsOpen()) {
            Say(QStringLiteral("%1 cannot be read").arg(o.image));
            return ExitUnreadable;
        }
        const QString path = QFileInfo(o.image).absoluteFilePath();
        container = ContainerOfImage(path);
        if (container == ImageContainer::Plain) {
            BuildImageDriveList(path, 1);
        } else if (QString why; !BuildContainerDriveList(path, container, &why)) {
            SayNotices(o.image);
            Say(QStringLiteral("%1 cannot be read: %2").arg(o.image, why));
            return ExitUnreadable;
        }
        SayNotices(o.image);
    } else {
        BuildSystemDriveList();
    }
    if (!o.json)
        PrintLine(QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                      .arg(QStringLiteral("ID"), -4)
                      .arg(QStringLiteral("KIND"), -16)
                      .arg(QStringLiteral("SIZE"), 14)
                      .arg(QStringLiteral("FILE SYSTEM"), -11)
                      .arg(QStringLiteral("LABEL"), -16)
                      .arg(QStringLiteral("ENCRYPTION"), -10)
                      .arg(QStringLiteral("NAME / SOURCE")));
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        const ListedDrive f = FactsOf(*d);
        if (o.json) {
            QJsonObject j{{QStringLiteral("id"), f.id},
                          {QStringLiteral("kind"), f.kind},
                          {QStringLiteral("name"), f.name},
                          {QStringLiteral("source"), f.source},
                          {QStringLiteral("start_sector"), f.startSector},
                          {QStringLiteral("size"), f.bytes},
                          {QStringLiteral("file_system"), f.fileSystem},
                          {QStringLiteral("label"), f.label},
                          {QStringLiteral("encryption"), f.encryption}};
            PrintJson(j);
        } else {
            PrintLine(QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                          .arg(f.id, -4)
                          .arg(f.kind, -16)
                          .arg(f.bytes, 14)
                          .arg(f.fileSystem.isEmpty() ? QStringLiteral("-") : f.fileSystem, -11)
                          .arg(f.label.isEmpty() ? QStringLiteral("-") : f.label, -16)
                          .arg(f.encryption.isEmpty() ? QStringLiteral("-") : f.encryption, -10)
                          .arg(f.source.isEmpty() ? f.name : f.name + QStringLiteral(" ") + f.source));
        }
    }
    // The disks this user may not read, said under the table (on stderr
    // beside JSON lines) and in the exit code.
    const int refused = o.raid.Given() || !o.image.isNull() ? 0 : RefusedDiskCount();
    if (refused > 0) {
        const QString sentence = RefusedDisksSentence(refused, ::geteuid() == 0);
        if (o.json)
            Say(sentence);
        else
            PrintLine(sentence);
    }
    if (o.raid.Given())
        ReleaseRaid();
    else if (container != ImageContainer::Plain)
        ReleaseContainer(container);
    else
        ReleaseDriveList();
    return refused > 0 ? ExitDisksLeftOut : ExitDone;
}

// --- Progress and Ctrl-C ------------------------------------------------------------------------

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int)
{
    gInterrupted = 1;
    PressStop();
}

void CatchInterrupt()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    // A second Ctrl-C ends the program at once.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The scan's progress on stderr: a bar redrawn in place on a terminal,
// a plain line every tenth otherwise.
class ProgressReport
{
public:
    explicit ProgressReport(qint64 sourceBytes) : m_bytes(sourceBytes), m_terminal(isatty(STDERR_FILENO))
    {
        m_clock.start();
    }
    void Update(unsigned long value, unsigned long max)
    {
        if (max == 0)
            return;
        const double part = qBound(0.0, double(value) / double(max), 1.0);
        const int percent = int(part * 100);
        if (m_terminal) {
            if (m_shown.isValid() && m_shown.elapsed() < 200 && percent != 100)
                return;
            m_shown.start();
            const double seconds = qMax(m_clock.elapsed() / 1000.0, 0.001);
            const double rate = m_bytes * part / seconds / (1024.0 * 1024.0);
            const int left = part > 0 ? int(seconds * (1 - part) / part) : -1;
            const int filled = percent / 5;
            std::fprintf(stderr, "\r[%s%s] %3d%%  %7.1f MiB/s  %s left  %u found ",
                         QByteArray(filled, '#').constData(), QByteArray(20 - filled, '.').constData(), percent, rate,
                         left < 0 ? "--:--" : qPrintable(QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'))),
                         gApp.FoundFileCount);
            m_drawn = true;
        } else if (percent / 10 > m_lastTenth) {
            m_lastTenth = percent / 10;
            std::fprintf(stderr, "scan: %d%%, %u found\n", m_lastTenth * 10, gApp.FoundFileCount);
        }
    }
    void End()
    {
        if (m_drawn)
            std::fprintf(stderr, "\n");
        m_drawn = false;
    }

private:
    qint64 m_bytes;
    bool m_terminal;
    bool m_drawn = false;
    int m_lastTenth = -1;
    QElapsedTimer m_clock;
    QElapsedTimer m_shown;
};

// --- scan ---------------------------------------------------------------------------------------

struct ScanState
{
    const ReaderRoad *road = nullptr;
    Drive *drive = nullptr;
    bool listed = false; // the drive is a record of the image's drive list
    ImageContainer container = ImageContainer::Plain; // the list's container
    bool forensicOpened = false; // for a resumed scan of a forensic image
    bool bitLocker = false;      // an unlocked BitLocker volume: every read decrypted
    std::unique_ptr<DiscImageDrive> disc; // a disc image in a drive of its own
    bool raid = false;                    // the list is the virtual RAID set's
    bool signatureSearch = false;         // --fs raw of a listed volume: searched by content
    // A resumed scan: the loader keeps the loaded drive and its list.
    std::unique_ptr<ThreadForSavingScanInfo> loader;
    quint32 sectorSize = 512;
    qint64 sourceBytes = 0;
    double seconds = 0;
};

// The built-in signature list of the data folder (share/salvorix of the
// installation, the build folder in the build tree), with hashing off;
// false (said) when it is missing.
bool LoadSignatureList()
{
    ApplyHashing(QString());
    gApp.HeaderFilePath = platform::SignatureListPath();
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty()) {
        Say(QStringLiteral("no signature list at %1").arg(gApp.HeaderFilePath));
        return false;
    }
    return true;
}

// The storage a loaded scan reads: the virtual-machine disk the load opened
// again, else its drive's image or device.
QString ResumedSourcePath(const Drive *drive)
{
    if (gApp.VmImageMode == 1 && !gApp.VmImagePath.isEmpty())
        return gApp.VmImagePath;
    return SourceStoragePath(drive, false);
}

// --resume: the scan kept in the file loaded as the windows' resume page
// loads it (its source must be where it was); the exit code when it could
// not be loaded, else -1.
int LoadScan(QCoreApplication &app, const Options &o, ScanState &s)
{
    if (!QFileInfo(o.resume).isFile()) {
        Say(QStringLiteral("%1 cannot be read: no such file").arg(o.resume));
        return ExitUnreadable;
    }
    if (!TakePassword(o))
        return ExitUsage;
    if (const QString bad = ApplyCategories(QString()); !bad.isEmpty())
        return Usage(bad);
    if (!LoadSignatureList())
        return ExitUsage;
    // The loader takes (and wipes) the password of a kept encrypted volume.
    QString password = gApfsPassword;
    gApfsPassword.fill(QChar(0));
    gApfsPassword.clear();
    s.loader = std::make_unique<ThreadForSavingScanInfo>();
    QString why;
    // A kept scan of a disk looks for it among the disks connected now (the
    // windows list them before a resume). Of several that hold a volume like
    // the kept one, the one the user named.
    platform::Disks().Refresh();
    ChooseSavedSource(o.resumeDevice.isNull() ? QString() : QFileInfo(o.resumeDevice).absoluteFilePath());
    const bool loaded = LoadScanInfo(app, o.resume, password, *s.loader, &why);
    password.fill(QChar(0));
    if (!loaded) {
        const std::vector<SavedSourceCandidate> alike = SavedSourceCandidates();
        if (alike.size() > 1) {
            QStringList devices;
            for (const SavedSourceCandidate &c : alike)
                devices << QStringLiteral("  ") + c.description;
            Say(QStringLiteral("%1: more than one connected disk holds a volume like the one of this scan (the same "
                               "layout, label, serial number and size):\n%2\nName the one to resume with "
                               "--resume-device DEVICE.")
                    .arg(o.resume, devices.join(QLatin1Char('\n'))));
            return ExitUnreadable;
        }
        Say(why);
        return ExitUnreadable;
    }
    s.road = RoadOfLoadedScan(o.resume);
    s.drive = gApp.SelectedDrive;
    if (!s.road) {
        Say(QStringLiteral("%1 holds a scan of a kind this program does not print").arg(o.resume));
        return ExitUnreadable;
    }
    // A forensic image's sectors come through its reader, opened again.
    const QString source = ResumedSourcePath(s.drive);
    if (ContainerOfImage(source) == ImageContainer::Forensic) {
        if (!OpenForensicSource(source)) {
            SayNotices(source);
            Say(QStringLiteral("%1 cannot be read: the forensic image does not open").arg(source));
            return ExitUnreadable;
        }
        SayNotices(source);
        s.forensicOpened = true;
    }
    const quint32 units = s.drive->Volume() ? s.drive->Volume()->SectorUnits
                                            : s.drive->Disk() ? s.drive->Disk()->SectorUnits : 1;
    s.sectorSize = qMax<quint32>(units, 1) * 512;
    s.sourceBytes = QFileInfo(o.resume).size();
    std::fprintf(stderr, "%s: %s scan resumed (source %s)\n", qPrintable(o.resume), s.road->name,
                 qPrintable(source));
    return -1;
}

int SelectListedRecord(const Options &o, ScanState &s);
int UnlockBitLocker(const Options &o, const QString &path, const platform::RawDevice &image, ScanState &s,
                    Drive *listed = nullptr);

// --volume: the record of SOURCE's drive list (as list --image prints it)
// with that id, selected, with the road of its file system; the exit code
// when there is none or no road reads it, else -1.
int SelectListedVolume(const Options &o, const QString &path, ScanState &s)
{
    if (o.raid.Given()) {
        if (!o.saveScan.isNull()) {
            Say(QStringLiteral("--save-scan is not offered for a RAID set's volume: a kept scan records no RAID "
                               "members or layout, so --resume could not read the set again"));
            return ExitUsage;
        }
        if (QString why; !BuildRaidDriveList(o.raid, &why)) {
            Say(QStringLiteral("the RAID set cannot be read: %1").arg(why));
            return ExitUnreadable;
        }
        s.raid = true;
        s.listed = true;
        return SelectListedRecord(o, s);
    }
    s.container = ContainerOfImage(path);
    if (s.container == ImageContainer::Plain) {
        BuildImageDriveList(path, 1);
    } else if (QString why; !BuildContainerDriveList(path, s.container, &why)) {
        SayNotices(o.source);
        Say(QStringLiteral("%1 cannot be read: %2").arg(o.source, why));
        return ExitUnreadable;
    }
    SayNotices(o.source);
    s.listed = true;
    return SelectListedRecord(o, s);
}

// The volume of the list with --volume's id (or the one volume there).
int SelectListedRecord(const Options &o, ScanState &s)
{
    const QString name = o.raid.Given() ? QStringLiteral("the RAID set") : o.source;
    const QString lister = o.raid.Given() ? QStringLiteral("\"salvorix-cli list\" with the same --raid and --member")
                                          : QStringLiteral("\"salvorix-cli list --image %1\"").arg(o.source);
    int id = o.volume;
    const bool raw = o.fs == QLatin1String("raw");
    // A container of one volume needs no choice; nor does the search by
    // content of one that holds nothing but a region without a file system.
    if (id < 0) {
        int volumes = 0;
        int regions = 0;
        int region = -1;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (!d->Volume() || d->Kind == DriveKindVirtualRaidDisk)
                continue;
            if (!d->Volume()->RawRegion) {
                id = d->Id;
                ++volumes;
            } else {
                region = d->Id;
                ++regions;
            }
        }
        if (raw && volumes == 0 && regions == 1) {
            id = region;
            volumes = 1;
        }
        if (volumes != 1) {
            Say(QStringLiteral("%1 holds %2 volumes: choose one with --volume ID (%3 lists them)")
                    .arg(name)
                    .arg(volumes)
                    .arg(lister));
            return volumes ? ExitUsage : ExitUnreadable;
        }
    }
    Drive *drive = DriveWithId(id);
    VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume) {
        Say(QStringLiteral("%1 lists no volume %2 (%3 lists its volumes)").arg(name).arg(id).arg(lister));
        return ExitUsage;
    }
    if (raw) {
        // The search by content of the volume's sectors, whatever they
        // hold: the FAT reader's search of a region without a file system.
        volume->RawRegion = 16;
        volume->FileSysKind = FileSysFat;
        volume->FsCode = 2;
        volume->FatSectors = volume->ReservedSectors = volume->ClusterSectors = 1;
        volume->RootEntries = 0;
        volume->RootCluster = 1;
        volume->BitLocker = 0;
        s.signatureSearch = true;
    } else if (volume->RawRegion) {
        Say(QStringLiteral("volume %1 of %2 holds no file system this program reads: search it by content with "
                           "--fs raw")
                .arg(id)
                .arg(name));
        return ExitUnreadable;
    }
    s.road = RoadOfFileSystem(volume->FileSysKind);
    if (!s.road || s.road->fileSysKind == FileSysLogicalImage) {
        Say(QStringLiteral("volume %1 of %2 holds %3, which this program does not read")
                .arg(id)
                .arg(name, volume->GetFsName().isEmpty() ? QStringLiteral("no known file system") : volume->GetFsName()));
        return ExitUnreadable;
    }
    if (o.fs != QLatin1String("auto") && !raw && VolumeRoadNamed(o.fs) != s.road) {
        Say(QStringLiteral("volume %1 of %2 is %3, not --fs %4").arg(id).arg(name, volume->GetFsName(), o.fs));
        return ExitUsage;
    }
    s.drive = drive;
    s.sectorSize = qMax<quint32>(volume->SectorUnits, 1) * 512;
    s.sourceBytes = volume->SectorCount * qint64(s.sectorSize);
    gApp.SelectedDrive = drive;
    // A BitLocker partition of a disk image is unlocked where the table puts
    // it, as a whole-source BitLocker volume is.
    if (volume->BitLocker) {
        if (o.raid.Given() || s.container != ImageContainer::Plain) {
            Say(QStringLiteral("volume %1 of %2 is a BitLocker volume, which is unlocked here only in a plain disk "
                               "image or device")
                    .arg(id)
                    .arg(name));
            return ExitUnreadable;
        }
        const QString path = QFileInfo(o.source).absoluteFilePath();
        const platform::RawDevice image = platform::RawDevice::Open(path);
        return UnlockBitLocker(o, path, image, s, drive);
    }
    return -1;
}

// An ISO 9660 or UDF disc image: a .iso or .cue name, or the volume
// descriptors' "CD001" or "BEA01" in sector 16 of 2048 bytes.
bool IsDiscImage(const QString &path, const platform::RawDevice &image)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("iso") || suffix == QLatin1String("cue"))
        return true;
    char id[5] = {};
    return image.ReadAt(16 * 2048 + 1, id, 5) == 5 && (std::memcmp(id, "CD001", 5) == 0 || std::memcmp(id, "BEA01", 5) == 0);
}

// A disc image put in a drive of its own, enumerated and selected as the
// disc page takes a disc; the exit code when it cannot be read, else -1.
int InsertDisc(const Options &o, const QString &path, ScanState &s)
{
    if (!o.saveScan.isNull() || o.volume >= 0) {
        Say(QStringLiteral("a disc takes no --save-scan or --volume"));
        return ExitUsage;
    }
    s.disc = std::make_unique<DiscImageDrive>(path);
    const OpticalDriveRecord *disc = s.disc->Drive();
    if (!disc) {
        Say(QStringLiteral("%1 cannot be read as a disc image").arg(o.source));
        return ExitUnreadable;
    }
    s.road = RoadNamed(QStringLiteral("iso"));
    s.sectorSize = 2048;
    s.sourceBytes = qint64(disc->DiscSectors) * 2048;
    // The saving run reads the disc through the optical reader.
    gApp.OpticalSourceSelected = 1;
    return -1;
}

bool IsBitLockerVolume(const platform::RawDevice &image)
{
    char name[8] = {};
    return image.ReadAt(3, name, 8) == 8 && std::memcmp(name, "-FVE-FS-", 8) == 0;
}

// A BitLocker volume filling SOURCE: unlocked with the secret the options
// give (a password, a recovery password or a startup key file; a clear key
// needs none), every read decrypted from then on, with the road of the file
// system inside. The exit code when it stays locked, else -1.
int UnlockBitLocker(const Options &o, const QString &path, const platform::RawDevice &image, ScanState &s,
                    Drive *listed)
{
    if (!TakePassword(o))
        return ExitUsage;
    QString secret = gApfsPassword;
    gApfsPassword.fill(QChar(0));
    gApfsPassword.clear();
    const BitLockerSecret kind = !o.keyFile.isNull() ? BitLockerSecret::StartupKeyFile
                                 : o.recoveryPassword ? BitLockerSecret::RecoveryPassword
                                 : secret.isNull()    ? BitLockerSecret::None
                                                      : BitLockerSecret::Password;
    if (kind == BitLockerSecret::StartupKeyFile)
        secret = QFileInfo(o.keyFile).absoluteFilePath();
    if (!listed) {
        s.sectorSize = DeclaredSectorSize(image, [](const quint8 *) { return 0u; });
        s.drive = SelectImageDrive(*RoadNamed(QStringLiteral("ntfs")), path, s.sourceBytes, s.sectorSize);
    }
    QString why;
    const bool unlocked = UnlockBitLockerVolume(*s.drive, image, kind, secret, &why);
    secret.fill(QChar(0));
    if (!unlocked) {
        if (kind == BitLockerSecret::None)
            Say(QStringLiteral("%1 is a BitLocker volume: give --password, --recovery-password (or --password-fd N "
                               "with either) or --key-file FILE (%2)")
                    .arg(o.source, why));
        else
            Say(QStringLiteral("%1 cannot be read: %2").arg(o.source, why));
        return kind == BitLockerSecret::None ? ExitUsage : ExitUnreadable;
    }
    gApp.BitLockerMode = 1;
    s.bitLocker = true;
    VolumeRecord *volume = s.drive->Volume();
    s.road = RoadOfFileSystem(volume->FileSysKind);
    if (o.fs != QLatin1String("auto") && VolumeRoadNamed(o.fs) != s.road) {
        Say(QStringLiteral("the BitLocker volume %1 holds %2, not --fs %3").arg(o.source, volume->GetFsName(), o.fs));
        return ExitUsage;
    }
    std::fprintf(stderr, "%s: BitLocker volume unlocked (%s)\n", qPrintable(o.source), qPrintable(volume->GetFsName()));
    return -1;
}

// Opens SOURCE read-only, picks its reader and runs the scan; the exit
// code when it could not run, else -1.
int Scan(QCoreApplication &app, const Options &o, ScanState &s)
{
    if (!o.resume.isNull())
        return LoadScan(app, o, s);
    // A RAID set has no SOURCE: its members are read through the virtual RAID disk.
    const bool raid = o.raid.Given();
    const QString path = raid ? QString() : QFileInfo(o.source).absoluteFilePath();
    platform::RawDevice image;
    if (!raid) {
        if (!QFileInfo::exists(path)) {
            Say(QStringLiteral("%1 cannot be read: no such file or device").arg(o.source));
            return ExitUnreadable;
        }
        image = platform::RawDevice::Open(path);
        if (!image.IsOpen()) {
            Say(QStringLiteral("%1 cannot be read: %2").arg(o.source, QString::fromLocal8Bit(std::strerror(errno))));
            return ExitUnreadable;
        }
        s.sourceBytes = image.Size();
        if (s.sourceBytes < 512) {
            Say(QStringLiteral("%1 cannot be read: it holds fewer than 512 bytes").arg(o.source));
            return ExitUnreadable;
        }
    }
    if (raid || o.volume >= 0 || ContainerOfImage(path) != ImageContainer::Plain) {
        if (const int failed = SelectListedVolume(o, path, s); failed >= 0)
            return failed;
    } else if (o.fs == QLatin1String("iso") || o.fs == QLatin1String("udf") || (o.fs == QLatin1String("auto") && IsDiscImage(path, image))) {
        if (const int failed = InsertDisc(o, path, s); failed >= 0)
            return failed;
    } else if (IsBitLockerVolume(image)) {
        if (const int failed = UnlockBitLocker(o, path, image, s); failed >= 0)
            return failed;
    } else {
        s.road = o.fs == QLatin1String("auto") ? RoadOfVolume(image) : VolumeRoadNamed(o.fs);
    }
    if (!s.road) {
        BuildImageDriveList(path, 1);
        const bool table = gApp.DriveList && gApp.DriveList->Volume() && !gApp.DriveList->Volume()->RawRegion;
        ReleaseDriveList();
        if (table)
            Say(QStringLiteral("%1 holds volumes of a partition table: choose one with --volume ID "
                               "(\"salvorix-cli list --image %1\" lists them), or search the whole disk by "
                               "content with --fs raw")
                    .arg(o.source));
        else
            Say(QStringLiteral("%1 starts with no file system this program knows; name one with --fs, or search it "
                               "by content with --fs raw")
                    .arg(o.source));
        return ExitUnreadable;
    }
    const bool deep = o.deep || s.road->deepOnly || s.signatureSearch;
    if (!s.bitLocker && !TakePassword(o))
        return ExitUsage;
    if (const QString bad = ApplyCategories(o.types); !bad.isEmpty())
        return Usage(bad);
    if (!LoadSignatureList())
        return ExitUsage;
    if (!s.listed && !s.bitLocker && !s.disc) {
        s.sectorSize = DeclaredSectorSize(image, s.road->declaredSectorSize);
        s.drive = SelectSourceDrive(*s.road, path, image, s.sourceBytes, s.sectorSize);
    }
    if (!s.drive && !s.disc) {
        Say(QStringLiteral("%1 cannot be read: no APFS volume in it").arg(o.source));
        return ExitUnreadable;
    }
    std::fprintf(stderr, "%s: %s scan of %s (%lld bytes)\n", qPrintable(raid ? QStringLiteral("RAID set") : o.source), deep ? "deep" : "quick",
                 s.road->name, static_cast<long long>(s.sourceBytes));
    ProgressReport progress(s.sourceBytes);
    gScanProgress = [&progress](unsigned long value, unsigned long max) { progress.Update(value, max); };
    s.seconds = s.road->scan(app, deep);
    gScanProgress = nullptr;
    progress.End();
    if (gApfsUnlockFailed) {
        Say(QStringLiteral("%1 cannot be read: the APFS volume could not be opened").arg(o.source));
        return ExitUnreadable;
    }
    return -1;
}

void EndScan(ScanState &s)
{
    ClearFoundModel();
    DeleteReaders();
    if (s.loader) {
        FreeGlobalDriveList(); // the loaded scan's drives
        gApp.VmImageMode = 0;  // and the virtual-machine disk it opened again
    }
    else if (s.raid)
        ReleaseRaid();
    else if (s.listed && s.container != ImageContainer::Plain)
        ReleaseContainer(s.container);
    else if (s.listed)
        ReleaseDriveList();
    else if (s.drive)
        FreeDrive(s.drive);
    s.loader.reset();
    if (s.forensicOpened)
        CloseForensicSource();
    if (s.bitLocker)
        gApp.BitLockerMode = 0;
    s.bitLocker = false;
    if (s.disc)
        gApp.OpticalSourceSelected = 0;
    s.disc.reset();
    s.raid = false;
    s.forensicOpened = false;
    s.listed = false;
    s.container = ImageContainer::Plain;
    gApp.SelectedDrive = nullptr;
    s.drive = nullptr;
}

// The scan's JSON lines are written here rather than through QJsonDocument,
// which costs more than the scan itself on a volume of many small files;
// the keys stay in QJsonDocument's (sorted) order and its escapes.
void AppendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (quint8(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(quint8(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// ISO 8601 in UTC ("2024-05-01T12:00:00Z"), or null when unknown.
void AppendJsonTime(QByteArray &out, qint64 seconds)
{
    const time_t t = time_t(seconds);
    tm parts{};
    if (seconds <= 0 || !gmtime_r(&t, &parts)) {
        out += "null";
        return;
    }
    char text[40];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    out += text;
}

// One entry of the scan as a JSON object on one line.
QByteArray EntryJsonLine(const TreeEntry &t)
{
    const FoundEntry &e = *t.entry;
    QByteArray out;
    out.reserve(256);
    out += "{\"created\":";
    AppendJsonTime(out, UnixSeconds(e, e.createdTimeLow, e.createdTimeHigh));
    if (t.foundByContent && !t.folder)
        out += ",\"first_byte\":" + QByteArray::number(qint64(t.rawStart));
    out += t.foundByContent ? ",\"found\":\"content\"" : ",\"found\":\"file system\"";
    out += t.folder ? ",\"kind\":\"folder\"" : ",\"kind\":\"file\"";
    out += ",\"modified\":";
    AppendJsonTime(out, UnixSeconds(e, e.modifiedTimeLow, e.modifiedTimeHigh));
    out += ",\"path\":";
    AppendJsonString(out, t.path);
    out += ",\"size\":" + QByteArray::number(qint64(e.size));
    out += t.deleted ? ",\"state\":\"deleted\"}\n" : ",\"state\":\"present\"}\n";
    return out;
}

QString EntryRow(const TreeEntry &t)
{
    return QStringLiteral("%1  %2  %3%4")
        .arg(t.deleted ? QStringLiteral("deleted") : QStringLiteral("present"), -7)
        .arg(qint64(t.entry->size), 14)
        .arg(t.path, t.folder ? QStringLiteral("/") : QString());
}

struct Counts
{
    quint64 files = 0, folders = 0, deleted = 0;
};

// The windows' rule: never on the storage the scan reads (said when so).
bool RefusedOnSource(const QString &target, const QStringList &sources, const DestinationProbe &probe)
{
    const bool on = std::any_of(sources.begin(), sources.end(), [&](const QString &source) {
        return !source.isEmpty() && QFileInfo::exists(source)
               && CheckDestinationRules(target, source, 0, probe).verdict == DestinationVerdict::OnSource;
    });
    if (!on)
        return false;
    Say(QStringLiteral("You can't save on the partition from which you are recovering data. Select a different "
                       "partition to proceed."));
    return true;
}

// The source a scan read: SOURCE, or the one a resumed scan names.
// The files or devices the options name to be read: SOURCE, or every
// member of a RAID set there is (none for a resumed scan).
QStringList GivenSources(const Options &o)
{
    QStringList sources;
    if (o.raid.Given()) {
        for (const QString &member : o.raid.members)
            if (member != QLatin1String("missing"))
                sources << QFileInfo(member).absoluteFilePath();
    } else if (!o.source.isNull()) {
        sources << QFileInfo(o.source).absoluteFilePath();
    }
    return sources;
}

QString ScannedSource(const Options &o, const ScanState &s)
{
    if (o.raid.Given())
        return GivenSources(o).join(QStringLiteral(", "));
    return o.resume.isNull() ? QFileInfo(o.source).absoluteFilePath() : ResumedSourcePath(s.drive);
}

// --dfxml FILE: a new file, never on the source; the exit code when refused, else -1.
int CheckReportFile(const Options &o, const QStringList &sources, const DestinationProbe &probe)
{
    if (o.dfxml.isNull())
        return -1;
    const QString file = QFileInfo(o.dfxml).absoluteFilePath();
    if (RefusedOnSource(file, sources, probe))
        return ExitUsage;
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        Say(QStringLiteral("%1 exists already: --dfxml writes a new file").arg(o.dfxml));
        return ExitUsage;
    }
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        Say(QStringLiteral("the folder of %1 does not exist").arg(o.dfxml));
        return ExitUsage;
    }
    return -1;
}

// The DFXML report of the entries `wanted` takes (every one when empty),
// each file walked by its reader for its byte runs and digests; false with
// the reason said when it was not written whole.
bool WriteReport(const Options &o, const ScanState &s, const std::function<bool(const TreeEntry &)> &wanted)
{
    const VolumeRecord *volume = s.drive ? s.drive->Volume() : nullptr;
    // The readers read a volume image from its first byte, any other volume where its disk holds it.
    const quint64 offset = volume && s.drive->Kind != DriveKindVolumeImage
                               ? quint64(qMax<qint64>(volume->StartSector, 0)) * s.sectorSize
                               : 0;
    const quint8 readerKind = volume && volume->FileSysKind ? volume->FileSysKind : quint8(FileSysFat);
    const QString fileSystem = volume && !volume->GetFsName().isEmpty() ? volume->GetFsName().toLower()
                                                                        : QString::fromLatin1(s.road->name);
    DfxmlReport report;
    QString why;
    bool written = report.Begin(QFileInfo(o.dfxml).absoluteFilePath(), QCoreApplication::arguments(),
                                ScannedSource(o, s), offset, s.sectorSize, fileSystem, &why);
    if (written) {
        WalkFoundTree(*s.road, s.sectorSize, [&](const TreeEntry &t) {
            if (wanted && !wanted(t))
                return;
            const FoundEntry &e = *t.entry;
            FileRuns runs;
            if (!t.folder)
                runs = WalkFileRuns(readerKind, *t.entry);
            report.Add(t, UnixSeconds(e, e.modifiedTimeLow, e.modifiedTimeHigh),
                       UnixSeconds(e, e.createdTimeLow, e.createdTimeHigh), t.folder ? nullptr : &runs);
        });
        written = report.Finish(&why);
    }
    if (!written) {
        Say(QStringLiteral("the DFXML report %1 was not written: %2").arg(o.dfxml, why));
        return false;
    }
    std::fprintf(stderr, "DFXML report of %d entries in %s\n", report.Count(), qPrintable(o.dfxml));
    return true;
}

int RunScan(QCoreApplication &app, const Options &o)
{
    const DestinationProbe probe = SystemDestinationProbe();
    if (o.resume.isNull())
        if (const int refused = CheckReportFile(o, GivenSources(o), probe); refused >= 0)
            return refused;
    ScanState s;
    if (const int failed = Scan(app, o, s); failed >= 0) {
        EndScan(s);
        return failed;
    }
    if (!o.resume.isNull())
        if (const int refused = CheckReportFile(o, {ScannedSource(o, s)}, probe); refused >= 0) {
            EndScan(s);
            return refused;
        }
    Counts c;
    if (!o.json)
        PrintLine(QStringLiteral("%1  %2  PATH").arg(QStringLiteral("STATE"), -7).arg(QStringLiteral("SIZE"), 14));
    WalkFoundTree(*s.road, s.sectorSize, [&](const TreeEntry &t) {
        t.folder ? ++c.folders : ++c.files;
        c.deleted += t.deleted;
        if (o.json)
            std::fputs(EntryJsonLine(t).constData(), stdout);
        else
            PrintLine(EntryRow(t));
    });
    std::fflush(stdout);
    std::fprintf(stderr, "%llu files, %llu folders, %llu deleted, %.1f s\n", static_cast<unsigned long long>(c.files),
                 static_cast<unsigned long long>(c.folders), static_cast<unsigned long long>(c.deleted), s.seconds);
    int code = StopPressed() ? ExitStopped : ExitDone;
    if (StopPressed())
        std::fprintf(stderr, "stopped: the list holds what was found before Stop\n");
    if (!o.dfxml.isNull() && !WriteReport(o, s, {}))
        code = code == ExitDone ? ExitUnsaved : code;
    if (!o.saveScan.isNull()) {
        QString why;
        if (SaveScanInfo(app, o.saveScan, &why)) {
            std::fprintf(stderr, "scan kept in %s\n", qPrintable(o.saveScan));
        } else {
            Say(QStringLiteral("the scan was not kept in %1: %2").arg(o.saveScan, why));
            code = code == ExitDone ? ExitUnsaved : code;
        }
    }
    EndScan(s);
    return code;
}

// --- recover ------------------------------------------------------------------------------------

// A saved copy as read back: its size and the digests asked for; `read`
// false when it is missing or could not be read to its end.
struct SavedCopy
{
    bool read = false;
    qint64 size = 0;
    QJsonObject digests;
    QByteArray head; // its first bytes, for the check of a file found by its content
};

SavedCopy ReadBack(QIODevice &copy, const QStringList &hashes)
{
    SavedCopy out;
    QCryptographicHash sha256(QCryptographicHash::Sha256), md5(QCryptographicHash::Md5);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = copy.read(chunk.data(), chunk.size());
        if (got < 0)
            return out;
        if (got == 0)
            break;
        if (out.head.size() < kFoundByContentHeadBytes)
            out.head.append(chunk.constData(), int(qMin<qint64>(got, kFoundByContentHeadBytes - out.head.size())));
        out.size += got;
        sha256.addData(chunk.constData(), int(got));
        md5.addData(chunk.constData(), int(got));
    }
    for (const QString &name : hashes)
        out.digests.insert(name, QString::fromLatin1((name == QLatin1String("md5") ? md5 : sha256).result().toHex()));
    out.read = true;
    return out;
}

// The file `path` below the saving run's "#Root" folder, read back.
SavedCopy ReadSavedFile(const QString &file, const QStringList &hashes)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return ReadBack(f, hashes);
}

// The entry `name` of the archive the run wrote, read back (its CRC checked
// by QuaZip at the end of the entry).
SavedCopy ReadArchiveEntry(QuaZip &archive, const QString &name, const QStringList &hashes)
{
    if (!archive.setCurrentFile(name, QuaZip::csSensitive))
        return {};
    QuaZipFile entry(&archive);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    SavedCopy copy = ReadBack(entry, hashes);
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        copy.read = false;
    return copy;
}

// A chosen file and where the saving run puts it.
struct Chosen
{
    FoundEntry *entry;
    QString path;
};

int RunRecover(QCoreApplication &app, const Options &o)
{
    // --to DIR: the files below DIR/#Root; --zip FILE: one archive, written
    // by the run into a new folder beside FILE and moved to FILE when done.
    const bool zip = !o.zip.isNull();
    const QString target = QFileInfo(zip ? o.zip : o.to).absoluteFilePath();
    const QString folder = zip ? QFileInfo(target).absolutePath() : target;
    const DestinationProbe probe = SystemDestinationProbe();
    if (RefusedOnSource(target, GivenSources(o), probe))
        return ExitUsage;
    if (o.resume.isNull())
        if (const int refused = CheckReportFile(o, GivenSources(o), probe); refused >= 0)
            return refused;
    if (zip && (QFileInfo::exists(target) || QFileInfo(target).isSymLink())) {
        Say(QStringLiteral("%1 exists already: --zip writes a new archive").arg(o.zip));
        return ExitUsage;
    }
    if (zip && !QFileInfo(folder).isDir()) {
        Say(QStringLiteral("the folder of %1 does not exist").arg(o.zip));
        return ExitUsage;
    }
    if (!zip && QFileInfo::exists(target) && (!QFileInfo(target).isDir() || !QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))) {
        Say(QStringLiteral("%1 is no empty folder: recover saves into a new or empty folder").arg(o.to));
        return ExitUsage;
    }
    ScanState s;
    if (const int failed = Scan(app, o, s); failed >= 0) {
        EndScan(s);
        return failed;
    }
    // A resumed scan reads the source it names.
    const QString source = o.raid.Given() ? GivenSources(o).value(0) : ScannedSource(o, s);
    if (!o.resume.isNull()) {
        int refused = RefusedOnSource(target, {source}, probe) ? int(ExitUsage) : -1;
        if (refused < 0)
            refused = CheckReportFile(o, {source}, probe);
        if (refused >= 0) {
            EndScan(s);
            return refused;
        }
    }
    if (StopPressed()) {
        std::fprintf(stderr, "stopped during the scan: nothing saved\n");
        EndScan(s);
        return ExitStopped;
    }
    // The marks: chosen files checked, the folders above them partly, the rest unchecked.
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        e->treeMark = kMarkUnchecked;
    QList<Chosen> chosen;
    qint64 required = 0;
    const QByteArray glob = o.select.toUtf8();
    WalkFoundTree(*s.road, s.sectorSize, [&](const TreeEntry &t) {
        if (t.folder)
            return;
        if (o.deleted && !t.deleted)
            return;
        if (!o.select.isNull() && fnmatch(glob.constData(), t.path.toUtf8().constData(), 0) != 0)
            return;
        t.entry->treeMark = kMarkChecked;
        chosen.append({t.entry, t.path});
        required += qint64(t.entry->size);
    });
    if (gApp.FoundListHead)
        gApp.FoundListHead->treeMark = chosen.isEmpty() ? kMarkUnchecked : kMarkPartly;
    for (const Chosen &c : qAsConst(chosen)) {
        // Every folder above a chosen file is partly marked, so the walk enters it.
        int guard = 0;
        for (FoundEntry *p = c.entry; p && guard < 512; ++guard) {
            FoundEntry *parent = nullptr;
            for (FoundEntry *candidate : gApp.FoundIdIndex.values(p->parentId))
                if (IsFolderEntry(*candidate) && candidate != p)
                    parent = candidate;
            if (!parent || parent->treeMark == kMarkPartly)
                break;
            parent->treeMark = kMarkPartly;
            p = parent;
        }
    }
    if (chosen.isEmpty()) {
        std::fprintf(stderr, "no file matches the choice: nothing to save\n");
        EndScan(s);
        return ExitDone;
    }
    if (CheckDestinationRules(folder, source, required, probe).verdict == DestinationVerdict::InsufficientSpace) {
        Say(QStringLiteral("Insufficient space at %1: %2 bytes are needed").arg(QDir::toNativeSeparators(folder)).arg(required));
        EndScan(s);
        return ExitUsage;
    }
    std::unique_ptr<QTemporaryDir> staging;
    if (zip) {
        staging = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/.salvorix-cli-XXXXXX"));
        if (!staging->isValid()) {
            Say(QStringLiteral("no folder could be made beside %1: %2").arg(o.zip, staging->errorString()));
            EndScan(s);
            return ExitUsage;
        }
    }
    const QString runFolder = zip ? staging->path() : target;
    std::fprintf(stderr, "saving %d files (%lld bytes) into %s\n", int(chosen.size()), static_cast<long long>(required),
                 qPrintable(zip ? o.zip : o.to));
    const SavingOutcome run = RunSaving(app, runFolder, zip, zip, ScopeIncludeDeleted, true);
    for (const QString &failure : run.failures)
        Say(failure);
    if (!run.stopReason.isEmpty())
        Say(run.stopReason);

    // Every chosen file checked where the run put it: there, whole, and
    // (in an archive) with the CRC it was stored with.
    const QStringList hashes = o.hash.isNull() ? QStringList() : o.hash.split(QLatin1Char(','));
    // The archive moves to FILE as a new name (a link never replaces one),
    // and is read back there.
    QString archiveProblem;
    if (zip) {
        const QString written = runFolder + QStringLiteral("/Recovered Data.zip");
        if (!QFileInfo(written).isFile())
            archiveProblem = QStringLiteral("no archive was written");
        else if (::link(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0)
            archiveProblem = QStringLiteral("the archive could not be put at %1: %2")
                                 .arg(o.zip, QString::fromLocal8Bit(std::strerror(errno)));
        if (!archiveProblem.isEmpty())
            Say(archiveProblem);
    }
    QuaZip archive(target);
    const bool archiveOpen = zip && archiveProblem.isEmpty() && archive.open(QuaZip::mdUnzip);
    QStringList unsaved;
    quint64 saved = 0;
    for (const Chosen &c : qAsConst(chosen)) {
        // An archive holds the tree below "#Root" from its top.
        const QString file = zip ? c.path : target + QStringLiteral("/#Root/") + run.savedPaths.value(c.entry, c.path);
        const SavedCopy copy = !zip ? ReadSavedFile(file, hashes)
                               : archiveOpen ? ReadArchiveEntry(archive, file, hashes)
                                             : SavedCopy();
        QString problem;
        if (run.failedEntries.contains(c.entry))
            problem = QStringLiteral("not saved whole (the saving run's reason is above)");
        else if (!archiveProblem.isEmpty())
            problem = archiveProblem;
        else if (!copy.read)
            problem = QStringLiteral("not saved");
        else if (quint64(copy.size) != c.entry->size)
            problem = QStringLiteral("saved with %1 of its %2 bytes").arg(copy.size).arg(c.entry->size);
        else if (IsFoundByContent(*c.entry))
            problem = FoundByContentMismatch(*c.entry, copy.head, quint64(copy.size), false);
        const QString savedAs = zip ? target + QLatin1Char(':') + file : file;
        QJsonObject j{{QStringLiteral("path"), c.path},
                      {QStringLiteral("size"), qint64(c.entry->size)},
                      {QStringLiteral("state"), IsDeletedEntry(*c.entry) ? QStringLiteral("deleted") : QStringLiteral("present")},
                      {QStringLiteral("saved_as"), problem.isEmpty() ? QJsonValue(savedAs) : QJsonValue::Null},
                      {QStringLiteral("saved"), problem.isEmpty()}};
        const QJsonObject digests = problem.isEmpty() ? copy.digests : QJsonObject();
        if (!problem.isEmpty()) {
            unsaved << QStringLiteral("%1: %2").arg(c.path, problem);
            j.insert(QStringLiteral("saved"), false);
            j.insert(QStringLiteral("problem"), problem);
        } else {
            ++saved;
        }
        if (!digests.isEmpty())
            j.insert(QStringLiteral("hashes"), digests);
        if (o.json) {
            PrintJson(j);
        } else {
            QString row = QStringLiteral("%1  %2  %3").arg(problem.isEmpty() ? QStringLiteral("saved") : QStringLiteral("UNSAVED"), -7)
                              .arg(qint64(c.entry->size), 14)
                              .arg(c.path);
            for (const QString &name : hashes)
                row += QStringLiteral("  %1:%2").arg(name, digests.value(name).toString());
            PrintLine(row);
        }
    }
    if (archiveOpen)
        archive.close();
    staging.reset();
    bool reported = true;
    if (!o.dfxml.isNull()) {
        QSet<const FoundEntry *> wanted;
        for (const Chosen &c : qAsConst(chosen))
            wanted.insert(c.entry);
        reported = WriteReport(o, s, [&wanted](const TreeEntry &t) { return wanted.contains(t.entry); });
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%llu of %d files saved and checked, %.1f s\n", static_cast<unsigned long long>(saved),
                 int(chosen.size()), run.seconds);
    for (const QString &line : qAsConst(unsaved))
        std::fprintf(stderr, "unsaved: %s\n", line.toUtf8().constData());
    EndScan(s);
    if (StopPressed())
        return ExitStopped;
    // A failure of the run that names no chosen file (a folder it could not make) counts as well.
    return unsaved.isEmpty() && run.failures.isEmpty() && reported ? ExitDone : ExitUnsaved;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
        || args.first() == QLatin1String("help")) {
        std::printf("%s", kUsage);
        return args.isEmpty() ? ExitUsage : ExitDone;
    }
    if (args.first() == QLatin1String("--version")) {
        std::printf("salvorix-cli %s\n", platform::SuiteVersion());
        return ExitDone;
    }
    Options o;
    QStringList rest = args;
    QString error = TakeRaidOptions(rest, o.raid);
    if (error.isEmpty())
        error = ParseOptions(rest, o);
    if (!error.isEmpty())
        return Usage(error);
    CatchInterrupt();
    const int code = o.command == QLatin1String("list")   ? RunList(o)
                     : o.command == QLatin1String("scan") ? RunScan(app, o)
                                                           : RunRecover(app, o);
    // A forensic image with members missing, refused, truncated or
    // damaged, or held to less than it claims, is no whole source: what was
    // done is done, and the exit says the rest was not there.
    if (!ForensicSourceNotices().isEmpty() && (code == ExitDone || code == ExitUnsaved)) {
        Say(QStringLiteral("the source image is incomplete or damaged (see above): what it lacks was not read"));
        return ExitIncomplete;
    }
    return code;
}
