#include "photo_repair/engine/SaveResults.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include "platform/TargetFiles.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <sys/stat.h>

namespace {

const QString kOutputFolderName = QStringLiteral("RepairedFiles");

// Anything of that name, a link or a folder included, without following it.
bool EntryExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool FolderExists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of a name in the output folder, by the layout rule.
QString TargetFolderOf(const QString &name)
{
    return RepairState::DestinationFolder + ResultSubfolder(name, RepairState::CurrentSuffix);
}

// Makes the last level of path (its parent exists); links in the parent
// are the user's own.
void MakeLastLevel(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const int cut = clean.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return;
    const platform::TargetFolder parent = platform::TargetFolder::OpenPath(cut == 0 ? QStringLiteral("/") : clean.left(cut));
    parent.EnterChild(clean.mid(cut + 1));
}

QString Bare(const QString &name)
{
    QString bare = name;
    while (bare.startsWith(QLatin1Char('/')))
        bare.remove(0, 1);
    return bare;
}

// The output folder the copies go into, level by level below the chosen
// folder: "RepairedFiles", or after the folder question's Rename the typed
// name and "RepairedFiles" in it; then the name's subfolder.
platform::TargetFolder OpenTargetFolder(const QString &name)
{
    platform::TargetFolder folder = platform::TargetFolder::OpenPath(RepairState::ChosenFolder);
    QStringList levels;
    if (RepairState::FolderRenamed == 1)
        levels << RepairState::OutputFolderName;
    levels << kOutputFolderName;
    const QString sub = ResultSubfolder(name, RepairState::CurrentSuffix);
    if (!sub.isEmpty())
        levels << sub.chopped(1);
    for (const QString &level : levels) {
        if (!folder.IsOpen())
            break;
        folder = folder.EnterChild(level);
    }
    return folder;
}

bool Fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool CopyInto(const platform::TargetFolder &folder, const QString &name, const QString &source, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("the repaired file cannot be read: ") + in.errorString());
    if (!folder.IsOpen())
        return Fail(error, QStringLiteral("the output folder cannot be made"));
    int code = 0;
    platform::TargetFile out = folder.CreateNew(name, &code); // never replaces anything
    if (!out.IsOpen())
        return Fail(error, SystemError(code));
    QByteArray piece;
    while (!(piece = in.read(1 << 20)).isEmpty()) {
        if (!out.WriteAll(piece.constData(), piece.size(), &code))
            return Fail(error, SystemError(code));
    }
    return out.Close(&code) || Fail(error, SystemError(code));
}

} // namespace

bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool SaveFile::PrepareDestinationFolder(const QString &path)
{
    if (!FolderExists(path)) {
        MakeLastLevel(path);
        return true;
    }
    if (RepairState::FolderExistDialog)
        RepairState::FolderExistDialog->Ask();
    // A typed name becomes a path part: one that cannot be is a Cancel.
    if (RepairState::FolderRenamed == 1 && !IsPlainName(RepairState::OutputFolderName))
        RepairState::FolderCancelled = 1;
    if (RepairState::FolderCancelled == 1)
        return true;
    RepairState::DestinationFolder =
        RepairState::ChosenFolder + QStringLiteral("//") + RepairState::OutputFolderName + QStringLiteral("//");
    MakeLastLevel(RepairState::DestinationFolder);
    return true;
}

QString SaveFile::ResolveTargetPath(const QString &path)
{
    if (!EntryExists(path))
        return path;
    if (RepairState::OverwriteAll == 0 && RepairState::RenameAll == 0) {
        if (RepairState::SkipAll == 1)
            return QString();
        RepairState::OverwriteOnce = RepairState::RenameOnce = RepairState::SkipOnce = 0;
        if (RepairState::FileExistDialog)
            RepairState::FileExistDialog->Ask();
    }
    if (RepairState::SkipAll == 1 || RepairState::SkipOnce == 1)
        return QString();
    if (RepairState::RenameOnce == 1) {
        if (!IsPlainName(RepairState::RenameToName))
            return QString(); // taken as Skip: nothing leaves the output folder
        RepairState::SaveName = RepairState::RenameToName;
        return TargetFolderOf(RepairState::SaveName) + RepairState::SaveName;
    }
    if (RepairState::OverwriteOnce == 1 || RepairState::OverwriteAll == 1)
        return TargetFolderOf(RepairState::SaveName) + RepairState::SaveName;
    if (RepairState::RenameAll == 1) {
        QString candidate = path;
        QString name = RepairState::SaveName;
        while (EntryExists(candidate)) {
            ++RepairState::CopyCounter;
            name = QStringLiteral("Copy(%1)_").arg(RepairState::CopyCounter) + RepairState::SaveName;
            candidate = TargetFolderOf(RepairState::SaveName) + name;
        }
        RepairState::SaveName = name;
        return TargetFolderOf(RepairState::SaveName) + RepairState::SaveName;
    }
    return path; // closed without an answer: the copy to it does nothing
}

bool BeginSavingResults(const QString &chosenFolder)
{
    RepairState::ChosenFolder = chosenFolder;
    RepairState::OverwriteOnce = RepairState::RenameOnce = RepairState::SkipOnce = 0;
    RepairState::OverwriteAll = RepairState::RenameAll = RepairState::SkipAll = 0;
    RepairState::FolderCancelled = 0;
    RepairState::FolderRenamed = 0;
    RepairState::OutputFolderName = kOutputFolderName;
    RepairState::DestinationFolder =
        RepairState::ChosenFolder + QLatin1Char('/') + RepairState::OutputFolderName + QLatin1Char('/');
    SaveFile::PrepareDestinationFolder(RepairState::DestinationFolder);
    return RepairState::FolderCancelled == 0;
}

bool CopyResultToDestination(const QString &name, const QString &suffix, QString *savedPath, QString *error)
{
    RepairState::SaveName = Bare(name);
    RepairState::CurrentSuffix = suffix;
    if (!IsPlainName(RepairState::SaveName))
        return Fail(error, QStringLiteral("not a file name"));
    const QString source = ResultFilePath(RepairState::SaveName, suffix);

    platform::TargetFolder folder = OpenTargetFolder(RepairState::SaveName);
    if (RepairState::FolderOverwrite == 1 && folder.Exists(RepairState::SaveName)) {
        const QString target = SaveFile::ResolveTargetPath(TargetFolderOf(RepairState::SaveName) + RepairState::SaveName);
        if (target.isEmpty())
            return Fail(error, QStringLiteral("skipped"));
        folder = OpenTargetFolder(RepairState::SaveName); // a new name may go to another folder
        if ((RepairState::OverwriteOnce == 1 || RepairState::OverwriteAll == 1) && folder.Exists(RepairState::SaveName))
            folder.RemoveFile(RepairState::SaveName);
    }
    if (!CopyInto(folder, RepairState::SaveName, source, error))
        return false;
    if (savedPath)
        *savedPath = QDir::cleanPath(folder.Path() + QLatin1Char('/') + RepairState::SaveName);
    return true;
}

void EndSavingResults()
{
    RepairState::FolderOverwrite = 0;
    RepairState::CopyCounter = 0;
}
