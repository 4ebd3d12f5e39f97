/*
 * Decides which entries belong to a folder item, how their dates are written, and how the tree is
 * numbered. The source kind chooses both the root folder's id and the reading of the dates.
 * NumberFolderTreeItems must run before SubfolderNumberList, which reads the numbers that it
 * leaves in column 11.
 */
#include "ui/results/ExportShared.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "ui/results/DetailsRows.h"

#include <QTextCodec>
#include <QTreeWidget>

quint8 GetSourceFileSysKind()
{
    return DetailsSourceKind();
}

quint32 ExportRootId(quint8 sourceKind)
{
    switch (sourceKind) {
    case FileSysFat:
    case FileSysExFat:
    case FileSysExt:
        return 1;
    case FileSysHfsPlus:
    case FileSysApfs:
    case FileSysLogicalImage:
        return 2;
    case FileSysNtfs:
    case FileSysBtrfs:
        return 5;
    default:
        return 0;
    }
}

namespace {

bool RootOrOptical(quint32 folderId, quint8 sourceKind)
{
    // On an optical source each folder counts like the root, so file-system kinds are not
    // compared.
    if (gApp.OpticalSourceSelected || sourceKind == kOpticalDateKind)
        return true;
    const quint32 root = ExportRootId(sourceKind);
    // An id of 0 means that the kind has no known root. Without the first test, folder 0 would
    // pass as one.
    return root != 0 && folderId == root;
}

} // namespace

bool MatchesFolderFileSystem(quint32 folderId, quint32 folderKind, const FoundEntry &entry, quint8 sourceKind)
{
    // On an NTFS source folder 5 takes entries of every kind, while folder 40 takes only those of
    // its own kind.
    return RootOrOptical(folderId, sourceKind) || entry.fsKind == folderKind;
}

namespace {

QString DateCellText(const StampCells &cells, quint8 sourceKind)
{
    if (!cells.filled)
        return QStringLiteral("--");
    // For ext, a filled cell without a valid date gives an empty text; other kinds use the cell's
    // own text.
    if (sourceKind == FileSysExt && !cells.value.isValid())
        return QString();
    return cells.text;
}

bool NoDates(const FoundEntry &entry)
{
    // Only the creation time is tested, yet the result stands for both dates of the entry.
    return (entry.entryFlags & kEntryRemnantOrSignature) && entry.createdTimeLow == 0 && entry.createdTimeHigh == 0;
}

} // namespace

QString FormatEntryDateText(const FoundEntry &entry, quint8 sourceKind, int selector, bool yearFirst)
{
    if ((selector != kExportCreatedDate && selector != kExportModifiedDate) || NoDates(entry))
        return QStringLiteral("--");
    // The details rows decode the same stored words; only the texts for
    // "no date" differ.
    const EntryStamps stamps = EntryDates(entry, sourceKind, yearFirst);
    return DateCellText(selector == kExportCreatedDate ? stamps.created : stamps.modified, sourceKind);
}

void FormatEntryDateTexts(const FoundEntry &entry, quint8 sourceKind, bool yearFirst, QString &created,
                          QString &modified)
{
    // The same test as in FormatEntryDateText; the two must change together to keep giving equal
    // texts.
    if (NoDates(entry)) {
        created = modified = QStringLiteral("--");
        return;
    }
    const EntryStamps stamps = EntryDates(entry, sourceKind, yearFirst);
    created = DateCellText(stamps.created, sourceKind);
    modified = DateCellText(stamps.modified, sourceKind);
}

QString ExportEntryName(const FoundEntry &entry)
{
    if (!entry.name)
        return QString();
    int length = 0;
    // The limit is tested before the unit is read, so a name without a zero unit ends at the
    // limit.
    while (length < kMaxEntryNameUnits && entry.name[length])
        ++length;
    return QString::fromUtf16(entry.name, length);
}

int NumberFolderTreeItems(QTreeWidget &tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        // In pre-order a parent is visited before its children, so its column 10 is ready. Under
        // "C:" the name a*b gives C:\a%2Ab. A backslash within a name becomes %5C, so the raw ones
        // only separate path parts.
        const QString path = item->parent()
                                 ? item->parent()->text(10) + QLatin1Char('\\') + ExportNameText(item->text(0))
                                 : ExportNameText(item->text(0));
        item->setText(10, path);
        item->setText(11, QString::number(count));
        ++count;
    }
    return count;
}

QString SubfolderNumberList(const QTreeWidgetItem &item, quint32 folderId, quint32 folderKind, quint8 sourceKind)
{
    const bool anyKind = RootOrOptical(folderId, sourceKind);
    QString list;
    for (int i = 0; i < item.childCount(); ++i) {
        const QTreeWidgetItem *child = item.child(i);
        if (child->text(2).toUInt() != folderId)
            continue;
        // The same rule as in MatchesFolderFileSystem, so subfolders and files of a folder are
        // chosen alike.
        if (!anyKind && child->text(8).toUInt() != folderKind)
            continue;
        // Children numbered 3 and 7 give "3*7*", and the last star is cut off below.
        list += child->text(11).trimmed() + QLatin1Char('*');
    }
    if (list.endsWith(QLatin1Char('*')))
        list.chop(1);
    return list;
}

bool ConvertWideToMultiByte(const QString &text, const QByteArray &codePage, QByteArray &bytes, QString *error)
{
    // QString converts to UTF-8 itself, so this case needs no codec and cannot fail. 65001 is the
    // Windows number of that code page.
    if (codePage.compare("UTF-8", Qt::CaseInsensitive) == 0 || codePage == "65001") {
        bytes = text.toUtf8();
        return true;
    }
    QTextCodec *codec = QTextCodec::codecForName(codePage);
    if (!codec) {
        if (error)
            *error = QStringLiteral("The code page %1 is not available on this system.")
                         .arg(QString::fromLatin1(codePage));
        // Cleared so that the caller does not take older contents for the result.
        bytes.clear();
        return false;
    }
    // Characters that the code page lacks are replaced by the codec, and the call still counts as
    // successful.
    bytes = codec->fromUnicode(text);
    return true;
}
