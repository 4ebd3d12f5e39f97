// The rows of the result page's details tree: how one found entry becomes
// one row (name, kind text, size, the two dates with their per-file-system
// time rules, the hidden key cells, check state, tag icon and hash cells),
// and the progress rule the listings share. GUI thread only.
#pragma once

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

struct FoundEntry;
class QTreeWidget;
class QTreeWidgetItem;

// The file-system code of the scanned source (FileSysKind; FAT for a volume
// reported RAW and for whole disks and disk images), 0 for anything else.
quint8 SourceFileSysCode();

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

// Check state and recorded text of a CheckCode: 1 checked "1", 2 partly "2",
// anything else unchecked "0".
Qt::CheckState CheckStateOfCode(quint8 code);
QString RecordedCheckTextOfCode(quint8 code);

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

// Fills `row` (not yet in a tree, or already in one) from `entry`.
void FillDetailsRow(QTreeWidgetItem &row, const FoundEntry &entry, const DetailsRowSpec &spec, quint8 sourceKind,
                    bool yearFirst);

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
