// The archive road of the preview: a found ZIP or RAR archive copied out of
// the source, its entries listed flat in the preview window's archive tree
// (name, type, size, packed size, date), nothing inside it unpacked. ZIP
// directories are read by QuaZip, RAR headers by QtRAR (libarchive).
#include "ui/results/ResultPagePreviewer.h"

#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "model/FoundEntry.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ResultItems.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/kinds/PreviewReaderKind.h"
#include "ui/preview/rar/QtRAR.h"
#include "ui/results/DetailsRows.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTreeWidget>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

namespace {

constexpr quint64 kArchivePreviewLimit = 524288000; // 500 MiB
constexpr int kNameUnits = 255;
constexpr int kArchiveColumns = 5;
constexpr int kSizeValueColumn = 5;
constexpr int kPackedValueColumn = 6;
constexpr int kDateValueColumn = 7;

// A row of the archive tree: sorted by the plain sizes and the date value
// it carries, any other column as every details row.
class ArchiveTreeItem final : public MyRightTreeWidgetItem
{
public:
    using MyRightTreeWidgetItem::MyRightTreeWidgetItem;

    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        switch (column) {
        case 2:
        case 3: {
            const int values = column == 2 ? kSizeValueColumn : kPackedValueColumn;
            return text(values).toULongLong() < other.text(values).toULongLong();
        }
        case 4:
            return DateKey(data(kDateValueColumn, Qt::DisplayRole).toDateTime())
                   < DateKey(other.data(kDateValueColumn, Qt::DisplayRole).toDateTime());
        default:
            return MyRightTreeWidgetItem::operator<(other);
        }
    }
};

QString TrimmedEntryName(const FoundEntry &entry)
{
    if (!entry.name)
        return QString();
    int length = 0;
    while (length < kNameUnits && entry.name[length] != 0)
        ++length;
    return QString::fromUtf16(entry.name, length).trimmed();
}

// false when QuaZip cannot open the file or reach its first entry.
bool ListZipArchive(const QString &path, QList<ArchiveListEntry> *entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            break;
        entries->append({info.name, info.externalAttr, info.uncompressedSize, info.compressedSize, true, info.dateTime});
    }
    zip.close();
    return !entries->isEmpty();
}

bool ListRarArchive(const QString &path, QList<ArchiveListEntry> *entries)
{
    QtRAR rar(path);
    if (!rar.open(QtRAR::ModeExtract))
        return false;
    for (const QtRARFileInfo &info : rar.fileInfoList())
        entries->append({info.name, info.attributes, info.unpackedSize, 0, false, DosDateTime(info.dosTime)});
    return !entries->isEmpty();
}

} // namespace

QDateTime DosDateTime(quint32 v)
{
    const QString text = QString::asprintf("%.2d%.2d%d %.2d%.2d%.2d", int((v >> 21) & 0x0F), int((v >> 16) & 0x1F),
                                           int((v >> 25) + 1980), int((v >> 11) & 0x1F), int((v >> 5) & 0x3F),
                                           int((v & 0x1F) * 2));
    return QDateTime::fromString(text, QStringLiteral("MMddyyyy' 'hhmmss"));
}

QString ArchiveDateText(const QDateTime &stamp, bool yearFirst)
{
    if (!stamp.isValid())
        return QString();
    return stamp.toString(yearFirst ? QStringLiteral("yyyy.MMM.dd AP hh:mm") : QStringLiteral("MMM dd, yyyy hh:mm AP"));
}

ArchiveRowTexts ArchiveRowTextsOf(const ArchiveListEntry &entry, bool yearFirst)
{
    const QString none = QStringLiteral("--");
    ArchiveRowTexts row;
    if (entry.attributes == 0x10) {
        row.type = ScanResultPageWdgt::tr("Folder");
        row.size = row.packed = none;
        row.sizeValue = row.packedValue = QStringLiteral("0");
    } else if (entry.attributes == 0x20) {
        row.type = ScanResultPageWdgt::tr("File");
        row.size = SizeOfDriveText(qint64(entry.unpacked));
        row.sizeValue = QString::number(entry.unpacked);
        if (entry.packedKnown) {
            row.packed = SizeOfDriveText(qint64(entry.packed));
            row.packedValue = QString::number(entry.packed);
        } else {
            row.packed = none;
        }
    } else {
        // Unix mode bits and the like: the sizes decide.
        row.type = ScanResultPageWdgt::tr("--");
        row.size = row.packed = none;
        if (entry.unpacked != 0) {
            row.type = ScanResultPageWdgt::tr("File");
            row.size = SizeOfDriveText(qint64(entry.unpacked));
            row.sizeValue = QString::number(entry.unpacked);
        }
        if (entry.packed != 0) {
            row.type = ScanResultPageWdgt::tr("File");
            row.packed = SizeOfDriveText(qint64(entry.packed));
            row.packedValue = QString::number(entry.packed);
        }
    }
    row.date = ArchiveDateText(entry.modified, yearFirst);
    return row;
}

QString ResultPagePreviewer::ExtractArchiveForPreview(quint32 id, int fsKind)
{
    QList<FoundEntry> matches;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (const FoundEntry *candidate : gApp.FoundIdIndex.values(id)) {
            if (!candidate || (candidate->attributes & kAttrFolder) || candidate->fsKind != fsKind)
                continue;
            FoundEntry copy = *candidate;
            copy.extent = nullptr;
            copy.forks = nullptr;
            matches.append(copy);
        }
    }
    QString path;
    for (FoundEntry &entry : matches) {
        quint64 limit = entry.size;
        if (PreviewReaderKind() == 5)
            limit += entry.sectorOffset;
        if (limit > kArchivePreviewLimit) {
            gApp.DialogParent = MainWindowWidget();
            ShowNoPreview();
            gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Preview"),
                                     tr("Preview available for archives less than 500 MB."), 1, PreviewCentreArea(),
                                     &m_page);
            return QString();
        }
        path = GetFileForPreview(entry, qint64(limit), TrimmedEntryName(entry), true);
        if (path.isEmpty())
            ShowNoPreview();
    }
    if (matches.isEmpty())
        ShowNoPreview();
    return path;
}

void ResultPagePreviewer::ShowArchivePreview(quint32 id, const QString &name, int fsKind)
{
    ResetPreviewWindow();
    // Only sources with a reader to copy through: a file system of kinds 2
    // to 10, an optical disc, a whole disk.
    const quint8 reader = PreviewReaderKind();
    if (reader < 2 || reader > 10)
        return;
    const QString path = ExtractArchiveForPreview(id, fsKind);
    if (path.isEmpty())
        return;
    // The ZIP test first: backup.zip.rar goes to QuaZip.
    const QString upper = name.toUpper();
    const bool zip = upper.contains(QLatin1String(".ZIP"));
    ResetPreviewWindow();
    QPreviewWindow *w = m_pPreviewWindow.get();
    w->m_pPreviewLabel->clear();
    MyZipTreeWidget *tree = w->m_pArchiveTree;
    const QFont font(QStringLiteral("Roboto"), 9);
    const QSize hint = Scaled(QSize(18, 18));
    gApp.RightPaneFillBusy = 1;
    tree->setIconSize(Scaled(QSize(16, 16)));
    tree->setSelectionMode(QAbstractItemView::NoSelection);

    QList<ArchiveListEntry> entries;
    const bool listed = zip ? ListZipArchive(path, &entries)
                            : upper.contains(QLatin1String(".RAR")) && ListRarArchive(path, &entries);
    const bool yearFirst = YearFirstDates();
    // Rows are sorted once, after they are all in.
    const bool sorting = tree->isSortingEnabled();
    tree->setSortingEnabled(false);
    for (const ArchiveListEntry &entry : qAsConst(entries)) {
        auto *item = new ArchiveTreeItem(tree);
        const ArchiveRowTexts texts = ArchiveRowTextsOf(entry, yearFirst);
        item->setText(0, entry.name);
        item->setToolTip(0, entry.name);
        item->setText(1, texts.type);
        item->setText(2, texts.size);
        item->setText(3, texts.packed);
        item->setText(4, texts.date);
        item->setText(kSizeValueColumn, texts.sizeValue);
        item->setText(kPackedValueColumn, texts.packedValue);
        item->setData(kDateValueColumn, Qt::DisplayRole, entry.modified);
        const quint8 iconBits = entry.attributes == 0x10 || entry.attributes == 0x20 ? quint8(entry.attributes) : 0x20;
        const QIcon icon = ScanResultPageWdgt::GetItemIcon(entry.name.section(QLatin1Char('/'), -1), iconBits, false);
        if (!icon.isNull())
            item->setIcon(0, icon);
        for (int column = 0; column < kArchiveColumns; ++column) {
            item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
            item->setFont(column, font);
            item->setSizeHint(column, hint);
        }
    }
    tree->setSortingEnabled(sorting);
    gApp.RightPaneFillBusy = 0;
    QFile::remove(path);
    if (!listed) {
        ShowNoPreview();
        return;
    }
    tree->show();
    ShowPreviewWindowCentred();
}
