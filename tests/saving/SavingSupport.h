// Helpers of the saving tests: FAT and exFAT images read into the result
// model through the readers, a scripted receiver of the saving run's
// questions living in the GUI thread, and the oracles (tsk_recover, sha256).
#pragma once

#include "FileBytes.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QExFatThread.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "saving/QSavingFilesThread.h"
#include "saving/SaveNames.h"
#include "FatTestVolume.h"
#include "ImageVolumeScan.h"
#include "NtfsImage.h"
#include "SplitMovieParts.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace savetest {

inline QByteArray Sha256(const QString &path)
{
    return FileSha256Hex(path);
}

inline QString Run(const QString &program, const QStringList &args, int *exitCode = nullptr,
                   const QByteArray &stdinData = {});

// sha256sum's digest of a (large) file: the oracle for "the source did not change".
inline QByteArray ImageSum(const QString &path)
{
    return Run(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0).toLatin1();
}

inline QString Run(const QString &program, const QStringList &args, int *exitCode,
                   const QByteArray &stdinData)
{
    QProcess p;
    p.start(program, args);
    if (!stdinData.isEmpty())
        p.write(stdinData);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The tool's save road: `scan_image --fs <fs> --mode <mode> --save <dest>
// [--zip <zip>] <image>`; its standard output, `*ok` true when it ran to a
// clean end.
inline QByteArray ScanImageSave(const QString &tool, const QString &fs, const QString &mode, const QString &image,
                                const QString &dest, const QString &zip, bool *ok)
{
    QStringList args{QStringLiteral("--fs"), fs, QStringLiteral("--mode"), mode, QStringLiteral("--save"), dest};
    if (!zip.isEmpty())
        args << QStringLiteral("--zip") << zip;
    QProcess p;
    p.start(tool, args << image);
    *ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        qWarning("%s", p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// Relative path -> sha256 of every regular file below `root`.
inline QMap<QString, QByteArray> TreeHashes(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path).toLower(), Sha256(path));
    }
    return out;
}

// `rel` below `root` with each component matched regardless of case (the
// FAT reader shows short names in capitals where other tools apply the
// lower-case flags); the plain join when nothing matches.
inline QString Ci(const QString &root, const QString &rel)
{
    QString at = root;
    for (const QString &part : rel.split(QLatin1Char('/'))) {
        QString found = part;
        for (const QString &e : QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (e.compare(part, Qt::CaseInsensitive) == 0)
                found = e;
        at += QLatin1Char('/') + found;
    }
    return at;
}

// Path below the saving root ("/#Root" dropped) -> sha256 of what was saved:
// plain files, the entries of the one archive, or each file's own archive
// (its entry under the archive's folder).
inline QMap<QString, QByteArray> SavedTree(const QString &root, const QString &zip)
{
    if (zip.isEmpty()) {
        QMap<QString, QByteArray> out;
        const QString base = root + QStringLiteral("/#Root");
        QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(QLatin1Char('/') + QDir(base).relativeFilePath(path), Sha256(path));
        }
        return out;
    }
    // unzip -t first: the archives must be sound for a zip tool.
    const QString script = QStringLiteral(
        "import sys,os,zipfile,hashlib,subprocess\nroot=sys.argv[1]\n"
        "for d,_,fs in os.walk(root):\n for n in fs:\n  a=os.path.join(d,n)\n"
        "  assert subprocess.run(['unzip','-tq',a],stdout=subprocess.DEVNULL).returncode==0, a\n"
        "  z=zipfile.ZipFile(a)\n  rel=os.path.relpath(d,root)\n"
        "  for e in z.namelist():\n   if e.endswith('/'): continue\n"
        "   p=('/'+e) if rel=='.' else '/'+os.path.relpath(os.path.join(rel,e),'#Root')\n"
        "   print(p+'\\t'+hashlib.sha256(z.read(e)).hexdigest())\n");
    QMap<QString, QByteArray> out;
    int code = -1;
    const QString lines = Run(QStringLiteral("python3"), {QStringLiteral("-c"), script, root}, &code);
    if (code != 0) {
        qWarning("%s", qPrintable(lines));
        return out;
    }
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1).toLatin1());
    return out;
}

// A path of found names as the saving run writes it (every component cleaned).
inline QString CleanedPath(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'));
    for (QString &p : parts)
        p = SafeName(p);
    return parts.join(QLatin1Char('/'));
}

// The whole image file as a volume image of the drive list.
inline Drive *ImageDrive(const QString &path, quint32 units, quint8 fileSysKind)
{
    return SelectWholeImageVolume(path, fileSysKind, fileSysKind == FileSysExFat ? 3 : 1, units);
}

// Reads a FAT image into the result model: live tree, deleted files of
// live folders and the final folder registration.
inline bool LoadFatImage(const QString &path, FoundTreeFeed &feed)
{
    CDosPartition *fat = EnsureFatReader();
    ImageDrive(path, 1, FileSysFat);
    return WalkFatVolumeRoot(*fat, feed) && gApp.FoundListHead != nullptr;
}

// Reads an exFAT image into the model through its quick scan.
inline bool LoadExFatImage(const QString &path, quint32 sectorSize)
{
    EnsureExFatReader();
    ImageDrive(path, sectorSize / 512, FileSysExFat);
    return ThreadQuickScan<QExFatThread>(120000) && gApp.FoundListHead != nullptr;
}

// The exFAT image of make_exfat_fixture.sh (4 KiB clusters) at DIR/exfat.img;
// where FUSE is missing the same layout kept compressed beside the script.
// 0 when made, 77 when it cannot be had here, else the script's failure;
// `*log` says why.
inline int MakeExFatImage(const QString &dir, QString *image, QString *log)
{
    int code = 0;
    *log = Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_exfat_fixture.sh")), dir, "-c", "4K"},
               &code);
    *image = dir + QStringLiteral("/exfat.img");
    if (code == 77) {
        Run(QStringLiteral("bash"), {"-c", QStringLiteral("xz -dc '%1' > '%2'")
                                               .arg(FixtureScript(QStringLiteral("saving_exfat.img.xz")), *image)},
            &code);
        if (code != 0) {
            *log = QStringLiteral("neither exfat-fuse nor xz is available for the exFAT image");
            return 77;
        }
    }
    return code;
}

// The quick scan of the NTFS reader over `image`, the image selected as an
// NTFS volume for the saving run.
inline bool LoadNtfsImage(const QString &image, quint32 sectorSize)
{
    FreeGlobalDriveList();
    Drive *drive = NtfsVolumeImageDrive(image, sectorSize);
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    ClearFoundModel();
    NTFileSys *reader = EnsureNtfsReader();
    reader->ResetScanData();
    reader->InitScanState();
    if (!OpenNtfsImage(*reader, image))
        return false;
    gApp.QuickScanFlag = 1;
    gApp.DeepScanFlag = 0;
    reader->QuickScan();
    gApp.QuickScanFlag = 0;
    return gApp.FoundFileCount > 0;
}

inline FoundEntry *FindFile(const QString &name)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name).compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

// The entry run `t` wrote at `relative` below "#Root" (as the run named it);
// null when it wrote none there.
inline const FoundEntry *EntryWrittenAt(const QSavingFilesThread &t, const QString &relative)
{
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e) && t.SavedRelativePath(e) == relative)
            return e;
    return nullptr;
}

// The name the saving run gives the file found as `name`.
inline QString SavedName(const QString &name)
{
    FoundEntry *e = FindFile(name);
    return e ? SafeName(e->name, e->id) : name;
}

inline quint32 MarkAll(quint8 mark = kMarkChecked)
{
    quint32 files = 0;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        e->treeMark = mark;
        files += !IsFolderEntry(*e);
    }
    return files;
}


// Answers the run's questions in the GUI thread from a script. File-exists
// answers: "skip", "skipall", "rename:<name>", "renameall", "overwrite",
// "overwriteall"; an empty script answers nothing (the run's own default).
// Abort answers: 0, 1, 2.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QStringList existScript;
    QList<int> abortScript;
    QStringList askedNames;
    int abortQuestions = 0;
    bool onGuiThread = true;

    explicit Receiver(QSavingFilesThread &t)
    {
        connect(&t, &QSavingFilesThread::FileExistAction, this, &Receiver::OnFileExist,
                Qt::BlockingQueuedConnection);
        connect(&t, &QSavingFilesThread::AbortSaving, this, &Receiver::OnAbort, Qt::BlockingQueuedConnection);
    }

public slots:
    void OnFileExist(QString *newName, const QString &fileName)
    {
        onGuiThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        askedNames << fileName.toLower();
        if (existScript.isEmpty())
            return;
        const QString a = existScript.size() > 1 ? existScript.takeFirst() : existScript.first();
        for (auto &flag : gApp.FileExistAnswers)
            flag = 0;
        if (a == QLatin1String("skip"))
            gApp.FileExistAnswers[AnswerSkip] = 1;
        else if (a == QLatin1String("skipall"))
            gApp.FileExistAnswers[AnswerSkipAll] = 1;
        else if (a == QLatin1String("renameall"))
            gApp.FileExistAnswers[AnswerRenameAll] = 1;
        else if (a == QLatin1String("overwrite"))
            gApp.FileExistAnswers[AnswerOverwrite] = 1;
        else if (a == QLatin1String("overwriteall"))
            gApp.FileExistAnswers[AnswerOverwriteAll] = 1;
        else if (a.startsWith(QLatin1String("rename:"))) {
            gApp.FileExistAnswers[AnswerRename] = 1;
            *newName = a.mid(7);
        }
    }
    void OnAbort(const QString &, int *answer)
    {
        ++abortQuestions;
        if (!abortScript.isEmpty())
            *answer = abortScript.size() > 1 ? abortScript.takeFirst() : abortScript.first();
    }
};

struct RunResult
{
    bool finished = false;
    bool stopped = false;
    QStringList failures;
    QString stopReason;
    unsigned long saved = 0;
};

// One save run of every marked file (view 1) into `dest`, waited for with
// the event loop running so that the receiver answers.
inline RunResult RunSave(QSavingFilesThread &t, const QString &dest, quint8 zipOutput = 0, quint8 zipSingle = 0,
                         quint8 scope = ScopeIncludeDeleted, quint8 whole = 0)
{
    RunResult r;
    QSignalSpy finish(&t, &QSavingFilesThread::ProcessFinish);
    QSignalSpy summary(&t, &QSavingFilesThread::RunSummary);
    gApp.ResultViewMode = 1;
    t.SetSavingParams(dest, zipOutput, zipSingle, whole, scope, nullptr, gApp.FoundListHead, 1);
    // The event loop runs while waiting (the receiver's questions); a
    // QSignalSpy::wait would miss a run that ends before it starts.
    r.finished = QTest::qWaitFor([&t] { return t.isFinished(); }, 60000) && t.wait(10000);
    if (!finish.isEmpty())
        r.stopped = finish.first().at(0).toBool();
    if (!summary.isEmpty()) {
        r.saved = summary.first().at(0).toULongLong();
        r.failures = summary.first().at(3).toStringList();
        r.stopReason = summary.first().at(4).toString();
    }
    return r;
}

// A run over every marked file (view 1) that stores hash values: a
// hash-only run, or a save into `dest` that hashes each file first. The run
// summary's failure lines; `*clean` when it finished with no stop reason.
inline QStringList HashingRun(QSavingFilesThread &t, bool hashOnly, const QString &dest, bool *clean)
{
    if (!hashOnly) {
        Receiver answers(t);
        const RunResult r = RunSave(t, dest);
        *clean = r.finished && r.stopReason.isEmpty();
        return r.failures;
    }
    QSignalSpy summary(&t, &QSavingFilesThread::RunSummary);
    gApp.ResultViewMode = 1;
    t.SetHashParams();
    *clean = QTest::qWaitFor([&t] { return t.isFinished(); }, 120000) && t.wait(10000) && summary.size() == 1
        && summary.first().at(4).toString().isEmpty();
    return summary.isEmpty() ? QStringList() : summary.first().at(3).toStringList();
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An entry of the result model made by hand, checked.
inline FoundEntry *AddEntry(quint32 id, quint32 parent, const QString &name, bool folder = false)
{
    auto *e = new FoundEntry;
    std::memset(static_cast<void *>(e), 0, sizeof *e);
    e->id = id;
    e->parentId = parent;
    e->name = new char16_t[name.size() + 1];
    std::memcpy(e->name, name.utf16(), sizeof(char16_t) * size_t(name.size() + 1));
    e->fsKind = FsFat;
    e->attributes = folder ? kAttrFolder : kAttrFile;
    e->treeMark = kMarkChecked;
    e->next = gApp.FoundListHead;
    gApp.FoundListHead = e;
    gApp.FoundIdIndex.insert(id, e);
    gApp.FoundChildrenIndex.insert(parent, e);
    return e;
}

// A file found by its content: `size` bytes from `sector`.
inline FoundEntry *AddFind(quint32 id, const QString &name, quint64 sector, quint64 size)
{
    FoundEntry *e = AddEntry(id, 1, name);
    e->entryFlags = kEntryRemnantOrSignature;
    e->location = sector;
    e->size = size;
    return e;
}

// The root folder goes to the head of the list: the run starts there.
inline void AddRoot()
{
    AddEntry(1, 0, QStringLiteral("root"), true);
}

// The video frames ffprobe decodes from the movie at `path` (-1: none).
inline int VideoFrames(const QString &path)
{
    int code = -1;
    const QString out = Run(QStringLiteral("ffprobe"),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                             QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                             QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                             path},
                            &code);
    return code == 0 ? out.trimmed().toInt() : -1;
}

// A camera movie of `code` by make_camera_movie.py from a four-second
// ffmpeg MOV (DIR/camera.mov, 100 frames, made once), its media box `back`
// blocks before the place its sizes name and a 3000-byte "skip" box after
// it: the folder with laid.bin and rebuilt.mov, empty when it could not be
// made (`*log` says why).
inline QString MakeCameraLayout(const QString &dir, int code, int back, QString *log)
{
    const QString original = dir + QStringLiteral("/camera.mov");
    if (!QFile::exists(original))
        Ffmpeg({QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("4"),
                QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5"),
                QStringLiteral("-movflags"), QStringLiteral("+faststart")},
               original);
    if (!QFile::exists(original)) {
        *log = QStringLiteral("ffmpeg could not make the movie");
        return QString();
    }
    const QString layout = dir + QStringLiteral("/camera-%1-%2").arg(code).arg(back);
    int status = -1;
    *log = Run(QStringLiteral("python3"),
               {FixtureScript(QStringLiteral("make_camera_movie.py")), original, layout, QStringLiteral("--code"),
                QString::number(code), QStringLiteral("--back"), QString::number(back), QStringLiteral("--skip"),
                QStringLiteral("3000")},
               &status);
    return status == 0 ? layout : QString();
}

// What a saving run wrote at `saved` from a card holding MakeCameraLayout's
// `layout`: the rebuilt movie, decoding to the original's 100 frames, when
// the media box was `joined`; else the bytes as laid.
inline void CheckSavedCameraMovie(const QString &saved, const QString &layout, bool joined)
{
    const QByteArray bytes = ReadBytes(saved);
    QCOMPARE(bytes == ReadBytes(layout + QStringLiteral("/rebuilt.mov")), joined);
    if (!joined) {
        QCOMPARE(bytes, ReadBytes(layout + QStringLiteral("/laid.bin")));
        return;
    }
    QCOMPARE(VideoFrames(saved), 100);
    QCOMPARE(VideoFrames(QFileInfo(layout).path() + QStringLiteral("/camera.mov")), 100);
}

} // namespace savetest
