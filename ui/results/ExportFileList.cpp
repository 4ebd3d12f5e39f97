/*
 * Writes the result page's folder list as one HTML file: the head template, a record for each tree
 * item, then the tail template with its placeholders filled in. WriteHtmlList opens both templates
 * before the output, so a missing template ends the job before any writing starts. For each item
 * it looks up the matching entries in the global indexes and lets FolderRecordText build the
 * bytes. The items must already carry path and number in columns 10 and 11. ReadSupportLink stands
 * apart and reads one settings value for the current language.
 */
#include "ui/results/ExportFileList.h"

#include "core/GlobalApp.h"
#include "core/SizeOfDrive.h"
#include "core/StartupChoices.h"
#include "model/FoundEntry.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/ExportShared.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTreeWidget>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

// The kind texts of the rows, translated once per list.
struct KindTexts
{
    QString folder = Tr("Folder");
    QString deletedFolder = Tr("Deleted Folder");
    QString file = Tr("File");
    QString deletedFile = Tr("Deleted File");
};

// The entries of `id` in `index`, in the index's order, taken under the
// model lock.
QList<FoundEntry *> IndexValues(const FoundIndex<quint32, FoundEntry *> &index, quint32 id)
{
    // The lock covers the gathering of the pointers only and is released on return.
    QMutexLocker lock(&gApp.FoundModelMutex);
    return index.values(id);
}

// A long folder's record goes out in parts of about this size.
constexpr int kFlushBytes = 1 << 20;

// Writes the record of one numbered folder item to `out`.
void WriteFolderRecord(QIODevice &out, const QTreeWidgetItem &item, const HtmlListJob &job, const KindTexts &kinds)
{
    const quint32 id = item.text(1).toUInt();
    const quint32 kind = item.text(8).toUInt();
    FolderRecordText record(item.text(10), job.hashes);
    ExportRowTexts row;
    for (const FoundEntry *e : IndexValues(gApp.FoundIdIndex, id)) {
        // The first folder entry that matches fills the folder line and ends the search, so
        // further entries under the same id are ignored.
        if (!MatchesFolderFileSystem(id, kind, *e, job.sourceKind) || !IsFolderEntry(*e))
            continue;
        row.kind = IsDeletedEntry(*e) ? kinds.deletedFolder : kinds.folder;
        FormatEntryDateTexts(*e, job.sourceKind, job.yearFirst, row.created, row.modified);
        record.SetFolder(row);
        break;
    }
    for (const FoundEntry *e : IndexValues(gApp.FoundChildrenIndex, id)) {
        // The index also files the File Type view's folders under theirs:
        // only the entries whose parent is this folder.
        if (e->parentId != id || IsFolderEntry(*e) || !MatchesFolderFileSystem(id, kind, *e, job.sourceKind))
            continue;
        row.kind = IsDeletedEntry(*e) ? kinds.deletedFile : kinds.file;
        FormatEntryDateTexts(*e, job.sourceKind, job.yearFirst, row.created, row.modified);
        if (job.hashes)
            row.hashes = EntryHashTexts(*e);
        record.AddFile(ExportNameText(ExportEntryName(*e)), e->size, row);
        // Only bytes already written are dropped here. The open-line flag and the size total stay
        // in the record object, so the next file still starts with the right separator. The test
        // runs after a whole row, so a part can be longer than the limit.
        if (record.Bytes().size() >= kFlushBytes) {
            out.write(record.Bytes());
            record.Bytes().clear();
        }
    }
    record.Finish(SubfolderNumberList(item, id, kind, job.sourceKind));
    out.write(record.Bytes());
}

} // namespace

HtmlListResult WriteHtmlList(QTreeWidget &tree, const HtmlListJob &job)
{
    HtmlListResult result;
    QFile head(job.headPath);
    QFile tail(job.tailPath);
    // A template that was never found has no name: not opened (Qt warns).
    const auto openTemplate = [](QFile &file) {
        return !file.fileName().isEmpty() && file.open(QIODevice::ReadOnly);
    };
    if (!openTemplate(head) || !openTemplate(tail)) {
        // The second template is tried only once the first is open, so an open head means that the
        // tail failed.
        result.error = Tr("The page template %1 of the export is missing or cannot be read.")
                           .arg(head.isOpen() ? job.tailPath : job.headPath);
        return result;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so every
    // early return leaves an existing file as it was.
    QSaveFile out(job.outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = out.errorString();
        return result;
    }
    out.write(head.readAll());
    head.close();

    const KindTexts kinds;
    int n = 0;
    // The iterator walks in the same pre-order as NumberFolderTreeItems, so the record written at
    // step n belongs to the item numbered n in column 11. The subfolder numbers in the records
    // rely on this.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it, ++n) {
        if (job.progress)
            job.progress(n);
        WriteFolderRecord(out, **it, job, kinds);
    }
    result.folders = n;

    QByteArray tailBytes = tail.readAll();
    tail.close();
    // Only the bytes before the first zero byte count as the tail.
    const int zero = tailBytes.indexOf('\0');
    if (zero >= 0)
        tailBytes.truncate(zero);
    QString tailText = QString::fromUtf8(tailBytes);
    // Each pair works on the result of the pairs before it, so a later placeholder is also
    // replaced inside text that an earlier one put in.
    for (const auto &placeholder : job.placeholders)
        tailText.replace(placeholder.first, placeholder.second, Qt::CaseSensitive);
    QByteArray tailOut;
    ConvertWideToMultiByte(tailText, "UTF-8", tailOut);
    out.write(tailOut);
    // QSaveFile remembers a failed write and then refuses to commit, which is why the single write
    // calls are not tested.
    if (!out.commit()) {
        result.error = out.errorString();
        return result;
    }
    result.written = true;
    return result;
}

QString ReadSupportLink()
{
    static const char *const codes[] = {"DE", "FR", "IT", "ES", "JA", "CN", "KO", "DU", "BR", "HI"};
    QString code = QStringLiteral("EN");
    // The first set flag wins: flag 0 gives DE, flag 2 gives IT, and with no flag set the code
    // stays EN. Both sizes bound the loop, so neither array is read past its end.
    for (size_t i = 0; i < gApp.LanguageFlags.size() && i < std::size(codes); ++i) {
        if (gApp.LanguageFlags[i]) {
            code = QLatin1String(codes[i]);
            break;
        }
    }
    std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    if (!store)
        return QString();
    return store->Value(code + QStringLiteral("/SupportLink")).toString();
}
