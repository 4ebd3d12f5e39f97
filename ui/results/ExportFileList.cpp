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

const QString kNoHash = QStringLiteral("--");

// The entries of `id` in `index`, in the index's order, taken under the
// model lock.
QList<FoundEntry *> IndexValues(const QMultiHash<quint32, FoundEntry *> &index, quint32 id)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return index.values(id);
}

// "*" and each hash text of the entry ("--" for an empty one), or two
// empty hash fields when the entry has no values.
QString HashFields(const FoundEntry &entry)
{
    const QStringList texts = EntryHashTexts(entry);
    if (texts.isEmpty())
        return QLatin1Char('*') + kNoHash + QLatin1Char('*') + kNoHash;
    QString fields;
    for (const QString &text : texts)
        fields += QLatin1Char('*') + (text.isEmpty() ? kNoHash : JsStringField(text));
    return fields;
}

QString DateFields(const FoundEntry &entry, quint8 sourceKind, bool yearFirst)
{
    return QLatin1Char('*') + JsStringField(FormatEntryDateText(entry, sourceKind, kExportCreatedDate, yearFirst))
           + QLatin1Char('*')
           + JsStringField(FormatEntryDateText(entry, sourceKind, kExportModifiedDate, yearFirst));
}

} // namespace

QByteArray FolderRecord(const QTreeWidgetItem &item, quint8 sourceKind, bool yearFirst, bool hashes)
{
    const quint32 id = item.text(1).toUInt();
    const quint32 kind = item.text(8).toUInt();
    QString record = QStringLiteral("dirs[i++]=[\n\"") + JsStringField(item.text(10)) + QStringLiteral("*0*");
    for (const FoundEntry *e : IndexValues(gApp.FoundIdIndex, id)) {
        if (!MatchesFolderFileSystem(id, kind, *e, sourceKind) || !IsFolderEntry(*e))
            continue;
        record += JsStringField(IsDeletedEntry(*e) ? Tr("Deleted Folder") : Tr("Folder"))
                  + DateFields(*e, sourceKind, yearFirst);
        if (hashes)
            record += QLatin1Char('*') + kNoHash + QLatin1Char('*') + kNoHash;
        break;
    }
    record += QStringLiteral("\",\n");

    QList<const FoundEntry *> files;
    for (const FoundEntry *e : IndexValues(gApp.FoundChildrenIndex, id)) {
        // The index also files the File Type view's entries under their
        // type folders: only the entries whose parent is this folder.
        if (e->parentId == id && !IsFolderEntry(*e) && MatchesFolderFileSystem(id, kind, *e, sourceKind))
            files << e;
    }
    if (files.isEmpty()) {
        record += QStringLiteral("0,\n");
    } else {
        qint64 total = 0;
        for (int n = 0; n < files.size(); ++n) {
            const FoundEntry &e = *files[n];
            total += qint64(e.size);
            record += QLatin1Char('"') + JsStringField(CleanExportName(ExportEntryName(e))) + QLatin1Char('*')
                      + QString::number(e.size) + QLatin1Char('*')
                      + JsStringField(IsDeletedEntry(e) ? Tr("Deleted File") : Tr("File"))
                      + DateFields(e, sourceKind, yearFirst);
            if (hashes)
                record += HashFields(e);
            record += QLatin1Char('"');
            if (n + 1 == files.size())
                record += QLatin1Char(',') + QString::number(total);
            record += QStringLiteral(",\n");
        }
    }
    record += QLatin1Char('"') + JsStringField(SubfolderNumberList(item, id, kind, sourceKind))
              + QStringLiteral("\",\n];\n\n");
    QByteArray bytes;
    ConvertWideToMultiByte(record, "UTF-8", bytes);
    return bytes;
}

HtmlListResult WriteHtmlList(QTreeWidget &tree, const HtmlListJob &job)
{
    HtmlListResult result;
    QFile head(job.headPath);
    QFile tail(job.tailPath);
    if (!head.open(QIODevice::ReadOnly) || !tail.open(QIODevice::ReadOnly)) {
        result.error = Tr("The page template %1 of the export is missing or cannot be read.")
                           .arg(head.isOpen() ? job.tailPath : job.headPath);
        return result;
    }
    QSaveFile out(job.outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = out.errorString();
        return result;
    }
    out.write(head.readAll());
    head.close();

    int n = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it, ++n) {
        if (job.progress)
            job.progress(n);
        out.write(FolderRecord(**it, job.sourceKind, job.yearFirst, job.hashes));
    }
    result.folders = n;

    QByteArray tailBytes = tail.readAll();
    tail.close();
    const int zero = tailBytes.indexOf('\0');
    if (zero >= 0)
        tailBytes.truncate(zero);
    QString tailText = QString::fromUtf8(tailBytes);
    for (const auto &placeholder : job.placeholders)
        tailText.replace(placeholder.first, placeholder.second, Qt::CaseSensitive);
    QByteArray tailOut;
    ConvertWideToMultiByte(tailText, "UTF-8", tailOut);
    out.write(tailOut);
    if (!out.commit()) {
        result.error = out.errorString();
        return result;
    }
    result.written = true;
    return result;
}

QString ExportDefaultName(const QDateTime &now)
{
    QString name = Tr("Vorlith-") + now.date().toString(Qt::TextDate) + QLatin1Char(' ')
                   + now.time().toString(Qt::TextDate);
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

QString ExportSummaryText(quint64 files, int folders, quint64 bytes, bool korean)
{
    const QString size = SizeOfDrive(qint64(bytes));
    if (korean)
        return Tr("Found file") + QLatin1Char(' ') + QString::number(files) + QStringLiteral(", ") + Tr("folder")
               + QLatin1Char(' ') + QString::number(folders) + QStringLiteral(", ") + Tr("capacity")
               + QLatin1Char(' ') + size;
    return QString::number(files) + QLatin1Char(' ') + Tr("files found in") + QLatin1Char(' ')
           + QString::number(folders) + QLatin1Char(' ') + Tr("folders") + QStringLiteral(". ") + QLatin1Char('\n')
           + size + QLatin1Char(' ') + Tr("of data recoverable.");
}

QString FileListTitle(quint8 editionCode)
{
    if (editionCode == 6)
        return Tr("Corvanta File List");
    if (editionCode == 7)
        return Tr("Tessarch File List");
    return Tr("Zaro Roravuzo File List");
}

PlaceholderList FileListPlaceholders(const QString &summary, const QString &supportLink, const QDateTime &now)
{
    return {
        {QStringLiteral("######File Name######"), Tr("File Name")},
        {QStringLiteral("######Folder######"), Tr("Folder")},
        {QStringLiteral("######Size######"), Tr("Size")},
        {QStringLiteral("######Type######"), Tr("Type")},
        {QStringLiteral("######Creation Date######"), Tr("Date Created")},
        {QStringLiteral("######Modification Date######"), Tr("Date Modified")},
        {QStringLiteral("######Search:######"), Tr("Search:")},
        {QStringLiteral("####_FILE_FOLDER_PATH####"), FileListTitle(gApp.EditionCode)},
        {QStringLiteral("Generated M/DA/YYYY H:MM AM by"),
         Tr("Generated on: ") + now.date().toString(Qt::TextDate) + QLatin1Char(' ')
             + now.time().toString(Qt::TextDate) + QStringLiteral(" by")},
        {QStringLiteral("#####Total_NUMBERS_OF_FILE_AND_FOLDER_IN_DRIVE#####"), summary},
        {QStringLiteral("###HTTPSUPPORT###"), QStringLiteral("https://") + supportLink},
        {QStringLiteral("###SUPPORTLINK###"), supportLink},
    };
}

QString ReadSupportLink()
{
    static const char *const codes[] = {"DE", "FR", "IT", "ES", "JA", "CN", "KO", "DU", "BR", "HI"};
    QString code = QStringLiteral("EN");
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
