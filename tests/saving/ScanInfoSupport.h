// Helpers of the scan-information tests: a hand-made found list, the
// selected drive, one save or load through the thread to its end, and the
// tree of a parsed file or of scan_image's output in one line form.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ThreadForSavingScanInfo.h"

#include "ProgramOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

namespace scaninfotest {

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A little-endian u32 / u16 into bytes that hold the offset already.
inline void PatchU32(QByteArray &bytes, int offset, quint32 value)
{
    const char b[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    bytes.replace(offset, 4, b, 4);
}

inline void PatchU16(QByteArray &bytes, int offset, quint16 value)
{
    const char b[2] = {char(value), char(value >> 8)};
    bytes.replace(offset, 2, b, 2);
}

inline bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// scan_image over `image` with --save-info `dat`: its output, the file
// parsed (`ok` false when the tool failed).
inline QString ScanAndSaveInfo(const QString &tool, const QString &fs, const QString &mode, const QString &image,
                               const QString &dat, ScanInfoImage &parsed, bool *ok)
{
    int exitCode = -1;
    const QString printed = RunProgram(tool, {QStringLiteral("--fs"), fs, QStringLiteral("--mode"), mode,
                                              QStringLiteral("--save-info"), dat, image},
                                       &exitCode);
    const QByteArray bytes = ReadAll(dat);
    parsed = ParseScanInfoFile(bytes.constData(), bytes.size());
    *ok = exitCode == 0;
    return printed;
}

// A hand-made found list: a root folder, then the given entries.
struct HandModel
{
    std::vector<FoundEntry> entries;
    std::vector<std::u16string> names;

    explicit HandModel(int count)
    {
        entries.resize(size_t(count));
        names.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            FoundEntry &e = entries[size_t(i)];
            e = FoundEntry{};
            e.id = quint32(i + 2);
            e.parentId = i == 0 ? 0 : 2;
            e.attributes = i == 0 ? kAttrFolder : kAttrFile;
            e.size = quint64(i) * 10;
            e.fsKind = FsFat;
            if (i > 0)
                names[size_t(i)] = QStringLiteral("FILE%1.TXT").arg(i).toStdU16String();
        }
        Link();
    }
    void Link()
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].name = names[i].data();
            entries[i].next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
        }
        gApp.FoundListHead = entries.empty() ? nullptr : &entries.front();
        gApp.FoundListTail = entries.empty() ? nullptr : &entries.back();
        gApp.FoundEntryCount = quint32(entries.size());
    }
    ~HandModel()
    {
        gApp.FoundListHead = gApp.FoundListTail = nullptr;
        gScanInfo.EntryWriteCursor = nullptr;
        gApp.FoundEntryCount = 0;
    }
};

// A volume image of `fileSysKind` as the selected drive and the whole list.
inline Drive *SelectVolume(quint8 fileSysKind, quint8 fsCode = 1, quint32 units = 1)
{
    FreeGlobalDriveList();
    Drive *d = NewDrive(DriveKindVolumeImage);
    d->Volume()->FileSysKind = fileSysKind;
    d->Volume()->FsCode = fsCode;
    d->Volume()->SectorUnits = units;
    d->Volume()->SectorCount = 2048;
    d->SetImagePath(QStringLiteral("/images/vol.img"));
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = d;
    return d;
}

struct SaveRun
{
    QStringList status;
    QList<unsigned long> progress;
    QList<unsigned long> maximum;
    QList<unsigned int> completed;
    QList<unsigned int> aborted;
};

// One save through the thread, to its end.
inline SaveRun Save(const QString &path, bool nullPath = false, quint32 requestId = 7)
{
    ThreadForSavingScanInfo thread;
    SaveRun run;
    QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, [&](const QString &s) { run.status << s; });
    QObject::connect(&thread, &ThreadForSavingScanInfo::SaveScanProgressValue,
                     [&](unsigned long v) { run.progress << v; });
    QObject::connect(&thread, &ThreadForSavingScanInfo::SaveScanMaxProgressValue,
                     [&](unsigned long v) { run.maximum << v; });
    QObject::connect(&thread, &ThreadForSavingScanInfo::CompleteProcess, [&](unsigned int v) { run.completed << v; });
    QObject::connect(&thread, &ThreadForSavingScanInfo::AbortProcess, [&](unsigned int v) { run.aborted << v; });
    thread.SetSaveParams(nullPath ? nullptr : reinterpret_cast<const char16_t *>(path.utf16()), 1, requestId);
    thread.wait();
    return run;
}

// Files left in a folder (a failed save leaves no temporary file behind).
inline QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The tree of the parsed records in scan_image's line form (deleted, d/f,
// size, path from the root), without the root itself.
inline QStringList RecordTree(const ScanInfoImage &image)
{
    QHash<quint32, const LoadedFoundEntry *> folders;
    for (const LoadedFoundEntry &e : image.entries)
        if (e.entry.attributes & kAttrFolder)
            folders.insert(e.entry.id, &e);
    const quint32 root = image.entries.empty() ? 0 : image.entries.front().entry.id;
    QStringList out;
    for (size_t i = 1; i < image.entries.size(); ++i) {
        const LoadedFoundEntry &e = image.entries[i];
        QString path = QString::fromStdU16String(e.name);
        quint32 parent = e.entry.parentId;
        for (int guard = 0; guard < 256 && parent != root; ++guard) {
            const LoadedFoundEntry *p = folders.value(parent);
            if (!p) {
                path = QStringLiteral("?/") + path;
                break;
            }
            path = QString::fromStdU16String(p->name) + QLatin1Char('/') + path;
            parent = p->entry.parentId;
        }
        const bool folder = e.entry.attributes & kAttrFolder;
        out << QStringLiteral("%1\t%2\t%3\t%4")
                   .arg(e.entry.entryFlags & kEntryDeleted ? 1 : 0)
                   .arg(folder ? QLatin1Char('d') : QLatin1Char('f'))
                   .arg(e.entry.size)
                   .arg(path);
    }
    out.sort();
    return out;
}

// scan_image's entry lines, sorted (only the four first columns).
inline QStringList PrintedTree(const QString &output)
{
    QStringList out;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 4)
            out << f.mid(0, 4).join(QLatin1Char('\t'));
    }
    out.sort();
    return out;
}

// Relative path -> sha256 of every file below `root`.
inline QMap<QString, QByteArray> TreeHashes(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

} // namespace scaninfotest
