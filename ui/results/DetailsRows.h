// The rows of the result page's details tree: how one found entry becomes
// one row (name, kind text, size, the two dates with their per-file-system
// time rules, the hidden key cells, check state, tag icon and hash cells),
// and the progress rule the listings share. GUI thread only.
#pragma once

#include "disk/ScanSourceKind.h"
#include "ui/kit/ResultItems.h"

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct FoundEntry;
class QTreeWidget;
class QTreeWidgetItem;

// The source kind the date rules read: SourceFileSysCode, or 5 while an
// optical disc is the source.
constexpr quint8 kOpticalDateKind = 5;
quint8 DetailsSourceKind();

// Whether the interface language writes dates year first (JA, KO).
bool YearFirstDates();

// One date cell pair: the shown text and the hidden date-time value.
struct StampCells
{
    bool filled = false; // the rule converted (or blanked) this stamp
    QString text;
    QDateTime value;     // invalid when the fields make no date-time
};

struct EntryStamps
{
    StampCells created;
    StampCells modified;
};

// The two stamps of `entry` read by the rules of `sourceKind`.
EntryStamps EntryDates(const FoundEntry &entry, quint8 sourceKind, bool yearFirst);

// The hash texts of the entry's own record in FileHashTable (same parent,
// attributes and file-system kind), in the record's value order; empty
// when it has none.
QStringList EntryHashTexts(const FoundEntry &entry);

// Check state and recorded text of a CheckCode: 1 checked "1", 2 partly "2",
// anything else unchecked "0".
Qt::CheckState CheckStateOfCode(quint8 code);
QString RecordedCheckTextOfCode(quint8 code);

// The CheckCode byte of `entry` in list `mode` (1 folder tree, 2 File Type,
// 3 deleted list, 4 tag list); null outside 1 to 4.
quint8 *ListCheckByte(FoundEntry &entry, quint32 mode);

// The first item (tree order) of `tree` whose column 1 holds `id` and, when
// `fsKind` is not negative, whose column 8 holds `fsKind`; null when none.
QTreeWidgetItem *FindLeftItem(QTreeWidget *tree, quint64 id, int fsKind = -1);

// The tag icon of a tag number: 1 to 7 the seven tag colours, 8 the
// bookmark; a null icon for any other number.
QIcon TagIcon(quint8 tag);

// The small icon of a details row: the folder pictures for folders (the
// deleted one for deleted folders), none for files.
QIcon DetailsItemIcon(quint8 attributes, quint8 entryFlags);

// What a listing chooses for a row.
struct DetailsRowSpec
{
    QString kindPrefix;      // blanks before the kind text
    quint32 listParent = 0;  // column 3
    quint8 checkCode = 0;    // CheckCode for column 0 and 11
    bool dates = true;
    bool hashes = true;
};

// The row's look that the tree carries once: Roboto 10, rows of 22 x scale
// pixels, the theme's second colour for every column but the name.
void ApplyDetailsTreeLook(QTreeWidget &tree);

// Fills `row` (not yet in a tree, or already in one) from `entry`, every
// cell written (for rows that are not DetailsRowItem).
void FillDetailsRow(QTreeWidgetItem &row, const FoundEntry &entry, const DetailsRowSpec &spec, quint8 sourceKind,
                    bool yearFirst);

// The colour of a row's name in the current theme.
QColor DetailsNameColour();

// A details row that keeps its entry and the listing's choices, and makes
// its cells and sort keys when they are read: the kind text, ids,
// size, dates, recorded check, kinds, tag icon and hash cells of
// `FoundEntry` by the rules above. Whatever is written to the row later
// (check state, texts, icons) is kept by the tree item and read back as
// written. The entry must outlive the row: the page clears its trees before
// the found lists are freed.
class DetailsRowItem final : public MyRightTreeWidgetItem
{
public:
    DetailsRowItem(const FoundEntry &entry, const DetailsRowSpec &spec, quint8 sourceKind, bool yearFirst);
    DetailsRowItem(const DetailsRowItem &other) = default;

    int ContentsClass() const override { return 1; }
    MyRightTreeWidgetItem *CopyContents() const override { return new DetailsRowItem(*this); }
    // `other` is a DetailsRowItem (ContentsClass 1).
    void TakeContents(const MyRightTreeWidgetItem &other) override;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;
    // From the entry, but for keys written to the row later.
    void SortKeys(quint64 &bytes, qint64 &created, qint64 &modified) const override;
    // The entry's stored name while the name was not written over.
    QStringView HeldText(int column) const override;

    const FoundEntry &Entry() const { return *m_Entry; }

private:
    QVariant Cell(int column, int role) const;
    QVariant DateCell(int column) const;
    QVariant HashCell(int column, int role) const;

    const FoundEntry *m_Entry;
    quint32 m_ListParent;
    quint32 m_WrittenTexts = 0; // text columns below 32 written after the fill
    quint8 m_SourceKind;
    quint8 m_CheckCode;
    quint8 m_KindBlanks;        // blanks before the kind text
    quint8 m_YearFirst : 1;
    quint8 m_Dates : 1;
    quint8 m_Hashes : 1;
};

// Empties the details tree `tree`; rows of more than one run (16,384) are
// taken out a run at a time with the events served in between and the pane
// busy, and deleted afterwards a stretch at a time (ResultPageListings).
void ClearDetailsRows(QTreeWidget &tree);

// The progress step of a listing of `count` entries: 512 from 1024 on,
// 256 from 512, else 128.
int ListingProgressStep(int count);
// Whether a listing moves its bar and yields at `position`.
inline bool ListingYieldsAt(int position, int step)
{
    return position <= 10 || position % step == 0;
}

// One listing of the details tree: the entries it walks (one snapshot),
// which it takes, and how each row is made.
struct DetailsListing
{
    QList<FoundEntry *> entries;
    std::function<bool(const FoundEntry &)> take;
    std::function<DetailsRowSpec(const FoundEntry &)> spec;
    // The bar moves for every position, taken or not (the root listing).
    bool everyPosition = false;
    // The bar counts the rows taken, not positions (the file-type files).
    bool countTaken = false;
    // Every new row is followed with the view (the root listing).
    bool followRows = false;
};
