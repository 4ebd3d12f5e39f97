#include "ui/results/DetailsRows.h"
#include "ui/results/LeftItemLookup.h"


#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "core/TimeConverters.h"
#include "disk/DriveRecords.h"
#include "forensic/TaggingWdgt.h"
#include "model/FoundEntry.h"
#include "ui/kit/ResultItems.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QBrush>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QPalette>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

const QString kNoTime = QStringLiteral("--  ");

// The calendar fields as a local date-time; fields that make no date and
// time (a year that is not four digits, a month out of range, ...) give an
// invalid value.
QDateTime FieldsToDateTime(const SystemTime &st)
{
    if (st.year < 1000 || st.year > 9999)
        return QDateTime();
    const QDate date(st.year, st.month, st.day);
    const QTime time(st.hour, st.minute, st.second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

// How a stamp's text is written: day first, year first (JA, KO), or not at
// all (only the value is wanted).
enum class DateForm : quint8 { DayFirst, YearFirst, ValueOnly };

DateForm FormOf(bool yearFirst)
{
    return yearFirst ? DateForm::YearFirst : DateForm::DayFirst;
}

StampCells CellsOf(const SystemTime &st, DateForm form)
{
    StampCells cells;
    cells.filled = true;
    cells.value = FieldsToDateTime(st);
    if (cells.value.isValid() && form != DateForm::ValueOnly)
        cells.text = cells.value.toString(form == DateForm::YearFirst ? QStringLiteral("yyyy.MMM.dd AP hh:mm")
                                                                      : QStringLiteral("MMM dd, yyyy hh:mm AP"));
    return cells;
}

StampCells FileTimeCells(quint32 low, quint32 high, DateForm text)
{
    SystemTime st;
    FileTimePartsToSystemTime(st, low, high);
    return CellsOf(st, text);
}

StampCells DosCells(quint32 timeWord, quint32 dateWord, DateForm text)
{
    SystemTime st;
    DosDateTimeToFields(st, timeWord, dateWord);
    return CellsOf(st, text);
}

// One stamp (words a, b) of an entry by the rules of `kind`; `form` is the
// entry's time form.
StampCells StampByKind(quint32 a, quint32 b, quint64 form, quint8 kind, DateForm text)
{
    SystemTime st;
    switch (kind) {
    case FileSysFat:
        if (a == 0 && b == 0)
            return {};
        return form == kDataStartFileTime ? FileTimeCells(a, b, text) : DosCells(a, b, text);
    case FileSysExFat:
        if (form == kDataStartFileTime)
            return FileTimeCells(a, b, text);
        if (form != 0)
            return DosCells(a, b, text);
        DosDateTimeToSystemTime(st, b);
        return CellsOf(st, text);
    case FileSysNtfs:
        return form == 0 ? FileTimeCells(a, b, text) : DosCells(a, b, text);
    case FileSysExt: {
        StampCells cells;
        if (form == kDataStartFileTime) {
            cells = FileTimeCells(a, b, text);
        } else if (form != 0) {
            cells = DosCells(a, b, text);
        } else if (a != 0) {
            // The reader's own entries: Unix seconds in word A.
            ConvertUnixTime(st, qint64(a));
            cells = CellsOf(st, text);
        } else if (b != 0) {
            HfsTimeToFullSystemTime(&st, b);
            cells = CellsOf(st, text);
        } else {
            cells.filled = true;
        }
        if (cells.text.isEmpty())
            cells.text = kNoTime;
        return cells;
    }
    case FileSysHfsPlus:
    case FileSysHfs:
        if (form == kDataStartFileTime)
            return FileTimeCells(a, b, text);
        if (form != 0)
            return DosCells(a, b, text);
        HfsTimeToSystemTime(st, a);
        return CellsOf(st, text);
    case FileSysApfs:
    case FileSysBtrfs:
        if (a == 0)
            return {};
        ConvertUnixTime(st, qint64(a));
        return CellsOf(st, text == DateForm::ValueOnly ? text : DateForm::DayFirst);
    default:
        return {};
    }
}

// The theme's two row colours: the name column's and the others'.
QColor NameColour()
{
    switch (gApp.Theme) {
    case 1: return QColor(37, 38, 38);
    case 2: return QColor(225, 225, 225);
    case 3: return QColor(255, 255, 255);
    default: return QColor(0, 0, 0);
    }
}

QColor OtherColour()
{
    switch (gApp.Theme) {
    case 1: return QColor(108, 108, 108);
    case 2: return QColor(171, 171, 171);
    case 3: return QColor(216, 222, 233);
    default: return QColor(0, 0, 0);
    }
}

QStringView StoredName(const FoundEntry &entry)
{
    if (!entry.name)
        return QStringView();
    int length = 0;
    while (length < kMaxEntryNameUnits && entry.name[length])
        ++length;
    return QStringView(entry.name, length);
}

QString EntryName(const FoundEntry &entry)
{
    return StoredName(entry).toString();
}

int KindCode(const FoundEntry &entry)
{
    const bool deleted = IsDeletedEntry(entry);
    if (IsFolderEntry(entry))
        return deleted ? RowDeletedFolder : RowFolder;
    return deleted ? RowDeletedFile : RowFile;
}

QString KindText(int code)
{
    switch (code) {
    case RowFolder: return Tr("Folder");
    case RowDeletedFolder: return Tr("Deleted Folder");
    case RowDeletedFile: return Tr("Deleted File");
    default: return Tr("File");
    }
}

// The kind column's text: a file whose recorded size went past its data
// says so beside its kind.
QString EntryKindText(const FoundEntry &entry)
{
    const QString kind = KindText(KindCode(entry));
    if (IsFolderEntry(entry) || !(entry.entryFlags & kEntrySizeBeyondData))
        return kind;
    return kind + QStringLiteral(" (") + Tr("size larger than its data") + QLatin1Char(')');
}

// The hash texts of the entry's record, in the record's value order; empty
// when it has none.
QStringList HashTexts(const FoundEntry &entry)
{
    QStringList texts;
    QMutexLocker lock(&FileHashTable.Lock);
    QList<FileHashRecord *> records = FileHashTable.index.values(qint32(entry.id));
    // The index yields the newest first; the table's order is the oldest.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        const FileHashRecord *r = *it;
        if (quint32(r->parentId) != entry.parentId || r->attributes != entry.attributes || r->fsKind != entry.fsKind)
            continue;
        for (const FileHashValue *v = r->firstValue; v; v = v->next)
            texts << (v->digestText ? QString::fromLatin1(v->digestText) : QString());
        break;
    }
    return texts;
}

} // namespace

QStringList EntryHashTexts(const FoundEntry &entry)
{
    return HashTexts(entry);
}

quint8 DetailsSourceKind()
{
    return gApp.OpticalSourceSelected ? kOpticalDateKind : SourceFileSysCode();
}

bool YearFirstDates()
{
    return gApp.LanguageFlags[4] || gApp.LanguageFlags[6];
}

namespace {

EntryStamps StampsOf(const FoundEntry &entry, quint8 sourceKind, DateForm text)
{
    EntryStamps stamps;
    if (entry.entryFlags & kEntryRemnantOrSignature) {
        // One FILETIME in the creation words, shown in both columns.
        if (entry.createdTimeLow == 0 && entry.createdTimeHigh == 0) {
            stamps.created.filled = true;
            stamps.created.text = kNoTime;
        } else {
            stamps.created = FileTimeCells(entry.createdTimeLow, entry.createdTimeHigh, text);
        }
        stamps.modified = stamps.created;
        return stamps;
    }
    if (sourceKind == kOpticalDateKind) {
        SystemTime st;
        if ((entry.detailFlags & 0x0F) == 5)
            HfsTimeToLocalSystemTime(st, entry.modifiedTimeLow);
        else
            DecimalDateTimeToFields(st, entry.modifiedTimeLow, entry.modifiedTimeHigh);
        stamps.modified = CellsOf(st, text);
        stamps.created = stamps.modified;
        return stamps;
    }
    stamps.created = StampByKind(entry.createdTimeLow, entry.createdTimeHigh, entry.dataStart, sourceKind, text);
    stamps.modified
        = StampByKind(entry.modifiedTimeLow, entry.modifiedTimeHigh, entry.dataStart, sourceKind, text);
    return stamps;
}

} // namespace

EntryStamps EntryDates(const FoundEntry &entry, quint8 sourceKind, bool yearFirst)
{
    return StampsOf(entry, sourceKind, FormOf(yearFirst));
}

Qt::CheckState CheckStateOfCode(quint8 code)
{
    return code == kMarkChecked ? Qt::Checked : code == kMarkPartly ? Qt::PartiallyChecked : Qt::Unchecked;
}

QString RecordedCheckTextOfCode(quint8 code)
{
    return code == kMarkChecked ? QStringLiteral("1") : code == kMarkPartly ? QStringLiteral("2") : QStringLiteral("0");
}

QIcon TagIcon(quint8 tag)
{
    return TagPicture(tag);
}

QIcon DetailsItemIcon(quint8 attributes, quint8 entryFlags)
{
    if (!(attributes & kAttrFolder))
        return QIcon();
    static const QIcon folder(QStringLiteral(":/images/Resources/img_Folder.png"));
    static const QIcon deletedFolder(QStringLiteral(":/images/Resources/img_FolderDeleted.png"));
    return (entryFlags & kEntryDeleted) ? deletedFolder : folder;
}

void ApplyDetailsTreeLook(QTreeWidget &tree)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(10);
    tree.setFont(font);
    QPalette palette = tree.palette();
    palette.setColor(QPalette::Text, OtherColour());
    tree.setPalette(palette);
}

QColor DetailsNameColour()
{
    return NameColour();
}

DetailsRowItem::DetailsRowItem(const FoundEntry &entry, const DetailsRowSpec &spec, quint8 sourceKind,
                               bool yearFirst)
    : MyRightTreeWidgetItem(nullptr),
      m_Entry(&entry),
      m_ListParent(spec.listParent),
      m_SourceKind(sourceKind),
      m_CheckCode(spec.checkCode),
      m_KindBlanks(quint8(qMin(spec.kindPrefix.size(), 255))),
      m_YearFirst(yearFirst),
      m_Dates(spec.dates),
      m_Hashes(spec.hashes)
{
    Q_ASSERT(spec.kindPrefix.trimmed().isEmpty());
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
}

void DetailsRowItem::SortKeys(quint64 &bytes, qint64 &created, qint64 &modified) const
{
    const bool bytesWritten = (m_WrittenTexts >> DetailsByteCountColumn) & 1u;
    const bool createdWritten = (m_WrittenTexts >> DetailsCreatedValueColumn) & 1u;
    const bool modifiedWritten = (m_WrittenTexts >> DetailsModifiedValueColumn) & 1u;
    if (bytesWritten || createdWritten || modifiedWritten)
        MyRightTreeWidgetItem::SortKeys(bytes, created, modified);
    if (!bytesWritten)
        bytes = IsFolderEntry(*m_Entry) ? 0 : m_Entry->size;
    if (createdWritten && modifiedWritten)
        return;
    qint64 createdKey = kNoDate;
    qint64 modifiedKey = kNoDate;
    if (m_Dates) {
        const EntryStamps stamps = StampsOf(*m_Entry, m_SourceKind, DateForm::ValueOnly);
        createdKey = DateKey(stamps.created.value);
        modifiedKey = DateKey(stamps.modified.value);
    }
    if (!createdWritten)
        created = createdKey;
    if (!modifiedWritten)
        modified = modifiedKey;
}

void DetailsRowItem::TakeContents(const MyRightTreeWidgetItem &other)
{
    MyRightTreeWidgetItem::TakeContents(other);
    const auto &row = static_cast<const DetailsRowItem &>(other);
    m_Entry = row.m_Entry;
    m_ListParent = row.m_ListParent;
    m_WrittenTexts = row.m_WrittenTexts;
    m_SourceKind = row.m_SourceKind;
    m_CheckCode = row.m_CheckCode;
    m_KindBlanks = row.m_KindBlanks;
    m_YearFirst = row.m_YearFirst;
    m_Dates = row.m_Dates;
    m_Hashes = row.m_Hashes;
}

QVariant DetailsRowItem::data(int column, int role) const
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < 32) {
        if ((m_WrittenTexts >> column) & 1u)
            return QTreeWidgetItem::data(column, role);
        return Cell(column, role);
    }
    QVariant written = QTreeWidgetItem::data(column, role);
    if (written.isValid())
        return written;
    return Cell(column, role);
}

void DetailsRowItem::setData(int column, int role, const QVariant &value)
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < 32)
        m_WrittenTexts |= 1u << column;
    QTreeWidgetItem::setData(column, role, value);
}

QStringView DetailsRowItem::HeldText(int column) const
{
    if (column != DetailsNameColumn || (m_WrittenTexts & 1u))
        return QStringView();
    const QStringView name = StoredName(*m_Entry);
    // A missing name reads as an empty text.
    return name.isNull() ? QStringView(u"", 0) : name;
}

QVariant DetailsRowItem::Cell(int column, int role) const
{
    const FoundEntry &e = *m_Entry;
    const bool folder = IsFolderEntry(e);
    if (column > DetailsTagColumn)
        return HashCell(column, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case DetailsNameColumn: return EntryName(e);
        case DetailsTypeColumn: return QString(m_KindBlanks, QLatin1Char(' ')) + EntryKindText(e);
        case DetailsIdColumn: return QString::number(e.id);
        case DetailsParentIdColumn: return QString::number(m_ListParent);
        case DetailsSizeColumn:
            return folder ? QStringLiteral("--    ") : SizeOfDriveText(qint64(e.size)) + QStringLiteral("    ");
        case DetailsCreatedColumn:
        case DetailsModifiedColumn:
        case DetailsCreatedValueColumn:
        case DetailsModifiedValueColumn: return DateCell(column);
        case DetailsRecordedCheckColumn: return RecordedCheckTextOfCode(m_CheckCode);
        case DetailsByteCountColumn: return folder ? QStringLiteral("0") : QString::number(qint64(e.size));
        case DetailsFsKindColumn: return QString::number(e.fsKind);
        case DetailsRowKindColumn: return QString::number(KindCode(e));
        default: return QVariant();
        }
    case Qt::ToolTipRole: {
        if (column != DetailsNameColumn)
            return QVariant();
        const QString name = EntryName(e);
        return name.isEmpty() ? QVariant() : QVariant(name);
    }
    case Qt::DecorationRole:
        if (column == DetailsNameColumn) {
            const QIcon icon = DetailsItemIcon(e.attributes, e.entryFlags);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        if (column == DetailsTagColumn && !folder && e.tagValue >= 1 && e.tagValue <= 8)
            return TagIcon(e.tagValue);
        return QVariant();
    case Qt::CheckStateRole:
        return column == DetailsNameColumn ? QVariant(int(CheckStateOfCode(m_CheckCode))) : QVariant();
    case Qt::ForegroundRole:
        return column == DetailsNameColumn ? QVariant(QBrush(NameColour())) : QVariant();
    case Qt::SizeHintRole: {
        if (column != DetailsNameColumn)
            return QVariant();
        // One size hint carries the row height (the tree's rows are uniform).
        const int edge = int(22 * gApp.UiScale);
        return QSize(edge, edge);
    }
    case Qt::TextAlignmentRole:
        return column == DetailsSizeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default: return QVariant();
    }
}

// The shown text (columns 7, 8) or the hidden value (12, 13) of a date; a
// stamp the rule leaves out has neither, "--  " without a date no value.
QVariant DetailsRowItem::DateCell(int column) const
{
    if (!m_Dates)
        return QVariant();
    const EntryStamps stamps = StampsOf(*m_Entry, m_SourceKind, FormOf(m_YearFirst));
    const bool created = column == DetailsCreatedColumn || column == DetailsCreatedValueColumn;
    const StampCells &cells = created ? stamps.created : stamps.modified;
    if (!cells.filled)
        return QVariant();
    if (column == DetailsCreatedColumn || column == DetailsModifiedColumn)
        return cells.text;
    if (cells.text == kNoTime && !cells.value.isValid())
        return QVariant();
    return cells.value;
}

// A hash column: the record's value, or "    --" for every hash column when
// the entry has no record.
QVariant DetailsRowItem::HashCell(int column, int role) const
{
    if (!m_Hashes || gApp.HashAlgorithmList.isEmpty())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return QVariant();
    const int index = column - DetailsTagColumn - 1;
    const QStringList texts = HashTexts(*m_Entry);
    if (!texts.isEmpty())
        return index < texts.size() ? QVariant(texts.at(index)) : QVariant();
    if (role == Qt::ToolTipRole || index >= gApp.HashAlgorithmList.size())
        return QVariant();
    return QStringLiteral("    --");
}

void FillDetailsRow(QTreeWidgetItem &row, const FoundEntry &entry, const DetailsRowSpec &spec, quint8 sourceKind,
                    bool yearFirst)
{
    const int kind = KindCode(entry);
    const bool folder = IsFolderEntry(entry);
    row.setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    const QString name = EntryName(entry);
    row.setText(DetailsNameColumn, name);
    if (!name.isEmpty())
        row.setToolTip(DetailsNameColumn, name);
    const QIcon icon = DetailsItemIcon(entry.attributes, entry.entryFlags);
    if (!icon.isNull())
        row.setIcon(DetailsNameColumn, icon);
    row.setCheckState(DetailsNameColumn, CheckStateOfCode(spec.checkCode));
    row.setForeground(DetailsNameColumn, NameColour());
    // One size hint carries the row height (the tree's rows are uniform).
    const int edge = int(22 * gApp.UiScale);
    row.setSizeHint(DetailsNameColumn, QSize(edge, edge));

    row.setText(DetailsTypeColumn, spec.kindPrefix + EntryKindText(entry));
    row.setText(DetailsIdColumn, QString::number(entry.id));
    row.setText(DetailsParentIdColumn, QString::number(spec.listParent));
    if (folder) {
        row.setText(DetailsSizeColumn, QStringLiteral("--    "));
        row.setText(DetailsByteCountColumn, QStringLiteral("0"));
    } else {
        row.setText(DetailsSizeColumn, SizeOfDriveText(qint64(entry.size)) + QStringLiteral("    "));
        row.setText(DetailsByteCountColumn, QString::number(qint64(entry.size)));
    }
    row.setTextAlignment(DetailsSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    if (spec.dates) {
        const EntryStamps stamps = EntryDates(entry, sourceKind, yearFirst);
        if (stamps.created.filled) {
            row.setText(DetailsCreatedColumn, stamps.created.text);
            if (stamps.created.text != kNoTime || stamps.created.value.isValid())
                row.setData(DetailsCreatedValueColumn, Qt::DisplayRole, stamps.created.value);
        }
        if (stamps.modified.filled) {
            row.setText(DetailsModifiedColumn, stamps.modified.text);
            if (stamps.modified.text != kNoTime || stamps.modified.value.isValid())
                row.setData(DetailsModifiedValueColumn, Qt::DisplayRole, stamps.modified.value);
        }
    }
    row.setText(DetailsRecordedCheckColumn, RecordedCheckTextOfCode(spec.checkCode));
    row.setText(DetailsFsKindColumn, QString::number(entry.fsKind));
    row.setText(DetailsRowKindColumn, QString::number(kind));
    if (!folder && entry.tagValue >= 1 && entry.tagValue <= 8)
        row.setIcon(DetailsTagColumn, TagIcon(entry.tagValue));

    if (spec.hashes && !gApp.HashAlgorithmList.isEmpty()) {
        const int first = DetailsTagColumn + 1;
        const QStringList texts = HashTexts(entry);
        if (!texts.isEmpty()) {
            for (int i = 0; i < texts.size(); ++i) {
                row.setText(first + i, texts.at(i));
                row.setToolTip(first + i, texts.at(i));
            }
        } else {
            for (int i = 0; i < gApp.HashAlgorithmList.size(); ++i)
                row.setText(first + i, QStringLiteral("    --"));
        }
    }
}

int ListingProgressStep(int count)
{
    return count >= 1024 ? 512 : count >= 512 ? 256 : 128;
}

quint8 *ListCheckByte(FoundEntry &entry, quint32 mode)
{
    switch (mode) {
    case 1: return &entry.treeMark;
    case 2: return &entry.typeMark;
    case 3: return &entry.deletedMark;
    case 4: return &entry.tagMark;
    default: return nullptr;
    }
}

QTreeWidgetItem *FindLeftItem(QTreeWidget *tree, quint64 id, int fsKind)
{
    // The first item in tree order, from the tree's kept lookup: a walk
    // over a million folders comparing texts takes a user-visible time.
    return LookUpLeftItem(tree, id, fsKind);
}
