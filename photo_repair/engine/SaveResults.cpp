#include "photo_repair/engine/SaveResults.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include "platform/TargetFiles.h"
#include "platform/TargetNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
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
    return RepairState::DestinationFolder + SavedSubfolder(name, RepairState::CurrentSuffix);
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
platform::TargetFolder OpenTargetFolder(const QString &name, int *error = nullptr)
{
    platform::TargetFolder folder = platform::TargetFolder::OpenPath(RepairState::ChosenFolder, error);
    QStringList levels;
    if (RepairState::FolderRenamed == 1)
        levels << RepairState::OutputFolderName;
    levels << kOutputFolderName;
    const QString sub = SavedSubfolder(name, RepairState::CurrentSuffix);
    if (!sub.isEmpty())
        levels << sub.chopped(1);
    for (const QString &level : levels) {
        if (!folder.IsOpen())
            break;
        folder = folder.EnterChild(level, error);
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

// The error text of a refused creation: an existing file that no answer
// allowed to replace is kept, in so many words.
QString CreateError(int code)
{
    return code == EEXIST ? QStringLiteral("a file of that name is already there and was kept") : SystemError(code);
}

bool CopyBytes(QFile &in, platform::TargetFile &out, QString *error)
{
    int code = 0;
    QByteArray piece;
    while (!(piece = in.read(1 << 20)).isEmpty()) {
        if (!out.WriteAll(piece.constData(), piece.size(), &code))
            return Fail(error, SystemError(code));
    }
    if (in.error() != QFileDevice::NoError)
        return Fail(error, QStringLiteral("the repaired file cannot be read: ") + in.errorString());
    return out.Close(&code) || Fail(error, SystemError(code));
}

// Copies source to `name` in folder. A new name is created exclusively, so
// nothing is replaced. With `replace` (the user answered Overwrite) the copy
// is written under a temporary name beside it and renamed over the old file
// only once it is complete: a copy that fails leaves the old file as it was.
bool CopyInto(const platform::TargetFolder &folder, int folderError, const QString &name, const QString &source,
              bool replace, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("the repaired file cannot be read: ") + in.errorString());
    if (!folder.IsOpen())
        return Fail(error, QStringLiteral("the output folder cannot be made: ") + SystemError(folderError));
    int code = 0;
    if (!replace) {
        platform::TargetFile out = folder.CreateNew(name, &code); // never replaces anything
        if (!out.IsOpen())
            return Fail(error, CreateError(code));
        if (CopyBytes(in, out, error))
            return true;
        folder.RemoveFile(name); // the part written is no photo
        return false;
    }
    QString temporary;
    platform::TargetFile out;
    for (int n = 0; n < 100 && !out.IsOpen(); ++n) {
        temporary = QStringLiteral(".%1.saving-%2").arg(name).arg(n);
        out = folder.CreateNew(temporary, &code);
        if (!out.IsOpen() && code != EEXIST)
            return Fail(error, SystemError(code));
    }
    if (!out.IsOpen())
        return Fail(error, SystemError(code));
    if (!CopyBytes(in, out, error)) {
        folder.RemoveFile(temporary);
        return false;
    }
    if (!folder.RenameOver(temporary, name, &code)) {
        folder.RemoveFile(temporary);
        return Fail(error, QStringLiteral("the old file cannot be replaced: ") + SystemError(code));
    }
    return true;
}

} // namespace

QString SavedSubfolder(const QString &name, const QString &suffix)
{
    static const QRegularExpression kThumbnail(QStringLiteral("_\\[T\\d+\\]"), QRegularExpression::CaseInsensitiveOption);
    if (kThumbnail.match(name).hasMatch())
        return QStringLiteral("Thumbnail Repaired/");
    return ResultSubfolder(QString(), suffix);
}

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

    int folderError = 0;
    platform::TargetFolder folder = OpenTargetFolder(RepairState::SaveName, &folderError);
    // The copy keeps the photo's name, but for what the destination cannot hold.
    RepairState::SaveName = SafeName(RepairState::SaveName, 0, NameRuleOfFolder(folder.Descriptor()));
    bool replace = false;
    if (RepairState::FolderOverwrite == 1 && folder.Exists(RepairState::SaveName)) {
        const QString target = SaveFile::ResolveTargetPath(TargetFolderOf(RepairState::SaveName) + RepairState::SaveName);
        if (target.isEmpty())
            return Fail(error, QStringLiteral("skipped, as answered"));
        folder = OpenTargetFolder(RepairState::SaveName, &folderError); // a new name may go to another folder
        replace = (RepairState::OverwriteOnce == 1 || RepairState::OverwriteAll == 1) && folder.Exists(RepairState::SaveName);
    }
    if (!CopyInto(folder, folderError, RepairState::SaveName, source, replace, error))
        return false;
    if (savedPath)
        *savedPath = QDir::cleanPath(folder.Path() + QLatin1Char('/') + RepairState::SaveName);
    return true;
}

bool MakeOutputSubfolders(bool heicResults, QString *error)
{
    RepairState::CurrentSuffix.clear();
    int code = 0;
    const platform::TargetFolder output = OpenTargetFolder(QString(), &code);
    if (!output.IsOpen())
        return Fail(error, SystemError(code));
    if (!output.EnterChild(QStringLiteral("Thumbnail Repaired"), &code).IsOpen())
        return Fail(error, SystemError(code));
    if (heicResults && !output.EnterChild(QStringLiteral("HEIC_Repaired"), &code).IsOpen())
        return Fail(error, SystemError(code));
    return true;
}

void EndSavingResults()
{
    RepairState::FolderOverwrite = 0;
    RepairState::CopyCounter = 0;
}
