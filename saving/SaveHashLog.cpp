// The hash log beside each saved file and the hand-over to the case report.
#include "saving/QSavingFilesThread.h"

#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/optical/CDFilesys.h"
#include "model/FoundEntry.h"
#include "platform/TargetFiles.h"
#include "saving/HashLogText.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

// A function-local static is built at first use, so a writer can be installed even from another
// static object's initializer. It stays empty until then, which HasReportWriter and WriteReport
// test.
QSavingFilesThread::ReportWriter &InstalledReportWriter()
{
    static QSavingFilesThread::ReportWriter writer;
    return writer;
}

// The values of the record stored for the entry itself (ids repeat across
// file systems: parent, attributes and kind must match too), in list order;
// records without values are passed over.
QList<QList<QPair<quint8, QByteArray>>> StoredValueLists(const FoundEntry &e)
{
    QList<QList<QPair<quint8, QByteArray>>> out;
    // Held for the whole walk, because records and their value chains are followed by pointer. The
    // digests are copied into byte arrays, so the result stays usable after the lock is released.
    QMutexLocker lock(&FileHashTable.Lock);
    // Qt gives the values of one key with the latest insertion first; reversing restores the order
    // of insertion.
    QList<FileHashRecord *> records = FileHashTable.index.values(qint32(e.id));
    std::reverse(records.begin(), records.end());
    for (const FileHashRecord *r : qAsConst(records)) {
        if (!r || r->parentId != qint32(e.parentId) || r->attributes != e.attributes || r->fsKind != e.fsKind
            || !r->firstValue)
            continue;
        QList<QPair<quint8, QByteArray>> values;
        for (const FileHashValue *v = r->firstValue; v; v = v->next)
            if (v->digestText)
                values.append({v->algorithm, QByteArray(v->digestText, int(qstrnlen(v->digestText, 1024)))});
        // A record whose values all lack digest text is dropped too, so an empty result means
        // there is nothing to log.
        if (!values.isEmpty())
            out.append(values);
    }
    return out;
}

} // namespace

void QSavingFilesThread::InstallReportWriter(const ReportWriter &writer)
{
    InstalledReportWriter() = writer;
}

bool QSavingFilesThread::HasReportWriter()
{
    return bool(InstalledReportWriter());
}

// With m_keepRecords the map holds one path per entry, and a later call for that entry brings the
// first path back. Without it only the latest entry is remembered, so WriteHashLogFile has to run
// before another entry is noted.
void QSavingFilesThread::NoteSavedPath(const FoundEntry *e, const QString &folderPath, const QString &name)
{
    // Where a file was written first stays its place.
    if (m_keepRecords) {
        auto it = m_savedPaths.constFind(e);
        if (it == m_savedPaths.constEnd())
            it = m_savedPaths.insert(e, PathBelowRoot(folderPath, name));
        m_lastSavedPath = it.value();
    } else if (m_lastSaved != e) {
        // Only a hash log asks for it.
        m_lastSavedPath = m_logsOn ? PathBelowRoot(folderPath, name) : QString();
    }
    m_lastSaved = e;
}

QString QSavingFilesThread::PathBelowRoot(const QString &folderPath, const QString &name) const
{
    // The added slash keeps sibling folders apart: with root "/out/run", folder "/out/run/A" and
    // name "x.txt" give "A/x.txt", while "/out/run2" does not match and gives "x.txt". The root
    // itself also gives the bare name.
    if (!rootFolderPath.isEmpty() && folderPath.startsWith(rootFolderPath + QLatin1Char('/')))
        return folderPath.mid(rootFolderPath.size() + 1) + QLatin1Char('/') + name;
    return name;
}

void QSavingFilesThread::WriteHashLogFile(FoundEntry *e)
{
    if (!e || m_folders.empty())
        return;
    if (m_hashJob.ignoreSystemFiles && IsSystemFileEntry(*e))
        return;
    // A path noted for another entry must not be used; an empty one, as NoteSavedPath leaves when
    // logs are off, ends the call here.
    const QString saved = m_lastSaved == e ? m_lastSavedPath : QString();
    if (saved.isEmpty())
        return;
    const QList<QList<QPair<quint8, QByteArray>>> records = StoredValueLists(*e);
    if (records.isEmpty())
        return;
    const platform::TargetFolder &folder = *m_folders.back();
    const QString savedName = saved.section(QLatin1Char('/'), -1);
    // "A/B/x.txt" has 9 characters and its name 5, so 3 remain: "A/B". For a bare "x.txt" the sum
    // is -1, and left(-1) would return the whole string, hence the floor of 0.
    const QString folderBelowRoot = saved.left(std::max(0, int(saved.size()) - int(savedName.size()) - 1));

    HashLogInput in;
    in.name = e->name ? QString::fromUtf16(e->name, GetEntryNameUnits(e->name)) : QString();
    in.sourcePath = HashLogSourcePath(SourceDescription(gApp.SelectedDrive), folderBelowRoot, in.name);
    in.size = qint64(e->size);
    in.created = EntryStampText(*e, fileSysKind, true, StampUse::HashLog);
    in.modified = EntryStampText(*e, fileSysKind, false, StampUse::HashLog);

    // A saved name too long for ".cfg" loses the end of its stem; the log
    // never takes the saved file's own name.
    QString stem = savedName;
    if (FitName(stem + QStringLiteral(".cfg")) == savedName)
        stem = FitName(savedName, kMaxTargetNameBytes - 5);
    // Each stored record gets a log of its own. A failure is noted and the loop goes on, so one
    // bad log does not cost the others.
    for (const auto &values : records) {
        TargetChoice choice;
        int error = 0;
        platform::TargetFile file =
            OpenUniqueTarget(folder, stem, e->id, QStringLiteral(".cfg"), &choice, &error, savedName);
        if (choice.action == TargetAction::Skip)
            continue;
        const QString where = folder.Path() + QLatin1Char('/') + choice.name;
        if (!file.IsOpen()) {
            // strerror(0) would describe success, so a failure without a code is shown as EINVAL.
            m_logProblems << tr("%1: the hash log cannot be created (%2)")
                                 .arg(where, QString::fromLocal8Bit(std::strerror(error ? error : EINVAL)));
            continue;
        }
        in.values = values;
        in.writtenAt = QDateTime::currentDateTimeUtc();
        const QByteArray text = HashLogBytes(in);
        const bool written = file.WriteAll(text.constData(), text.size(), &error);
        int closeError = 0;
        // The file is closed even after a failed write, and a close error counts as a failure
        // because delayed write errors can surface there. The write error is the one reported when
        // both fail.
        const bool closed = file.Close(&closeError);
        if (!written || !closed) {
            // A log cut short is no log: it goes again, and the run says so.
            folder.RemoveFile(choice.name);
            m_logProblems << tr("%1: the hash log could not be written (%2)")
                                 .arg(where, QString::fromLocal8Bit(std::strerror(written ? closeError : error)));
            continue;
        }
        ++m_logsWritten;
    }
}

void QSavingFilesThread::WriteReport()
{
    const ReportWriter &writer = InstalledReportWriter();
    if (!writer)
        return;
    const bool single = zipOutput && zipSingleFile;
    // The condition groups as (single || root is empty): those runs pass targetPath unchanged,
    // others pass the run's root with a closing slash.
    const QString folder = single || rootFolderPath.isEmpty() ? targetPath : rootFolderPath + QLatin1Char('/');
    m_reportPath = writer(*this, folder, &m_reportProblem);
}

// Returns -1 when there is no reader or the file is empty, since an empty file has no first byte
// to locate.
qint64 QSavingFilesThread::FileOffset(const FoundEntry &e) const
{
    FileSystemReader *reader = fileSysKind == 5 ? gApp.CdReader : VolumeReader();
    return reader && e.size > 0 ? reader->FirstDataByte(e) : -1;
}
