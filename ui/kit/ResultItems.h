// The rows of the result page's right pane: a details-tree row, whose
// comparison is the sort rule of the result lists, and a thumbnail or
// column-list entry carrying its found entry's fields.
#pragma once

#include <QListWidgetItem>
#include <QObject>
#include <QStringView>
#include <QTreeWidgetItem>

#include <limits>
#include <vector>

class QDateTime;

// Columns of the details tree; only name, type, size and the two shown
// dates are visible, the others carry the keys.
enum DetailsColumn : int {
    DetailsNameColumn = 0,
    DetailsTypeColumn = 1,
    DetailsIdColumn = 2,
    DetailsParentIdColumn = 3,
    DetailsSizeColumn = 4,
    DetailsCreatedColumn = 7,
    DetailsModifiedColumn = 8,
    DetailsRecordedCheckColumn = 11, // the row's last processed check state
    DetailsCreatedValueColumn = 12,  // QDateTime
    DetailsModifiedValueColumn = 13, // QDateTime
    DetailsByteCountColumn = 14,     // decimal bytes, "0" for folders
    DetailsFsKindColumn = 15,        // FoundFsKind
    DetailsRowKindColumn = 16,       // DetailsRowKind
    DetailsTagColumn = 17,           // tag icon; hash columns follow
    DetailsColumnCount = 17,
};

enum DetailsRowKind : int {
    RowFolder = 1,
    RowFile = 2,
    RowDeletedFolder = 3,
    RowDeletedFile = 4,
};

class MyRightTreeWidgetItem : public QTreeWidgetItem
{
public:
    // The item type that marks a details row among other tree items.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    explicit MyRightTreeWidgetItem(QTreeWidget *parent);
    // A copy of the row's contents (texts, values, flags), in no tree.
    MyRightTreeWidgetItem(const MyRightTreeWidgetItem &other) = default;
    ~MyRightTreeWidgetItem() override;

    // For putting a tree's rows in order in place (DetailsRowReorder): the
    // class of the row's contents (rows of one class can take over each
    // other's), a copy of the contents in no tree, and taking over the
    // contents of a row of the same class. The row keeps its place in the
    // tree, its selection and hidden and disabled states.
    virtual int ContentsClass() const { return 0; }
    virtual MyRightTreeWidgetItem *CopyContents() const;
    virtual void TakeContents(const MyRightTreeWidgetItem &other);

    // By the tree's sort column: Size by the byte count (text that is not a
    // number counts 0), the two dates by their date-time values (a missing
    // date first), any other column by its lower-cased text. Folders are
    // not grouped.
    bool operator<(const QTreeWidgetItem &other) const override;

    // The keys of the numeric columns: the byte count (column 14's text; a
    // text that is not a number counts 0) and the two date values (columns
    // 12 and 13), read from the row; rows that know them otherwise say so.
    virtual void SortKeys(quint64 &bytes, qint64 &created, qint64 &modified) const;

    // Milliseconds since the epoch; kNoDate when the value is not a valid
    // date-time.
    static constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();
    static qint64 DateKey(const QDateTime &stamp);

    // The key of `row` in a numeric column (Size, the two dates) as an
    // unsigned value in the rule's order; false for the other columns.
    static bool NumericKey(const QTreeWidgetItem &row, int column, quint64 &key);

    // The text of `column` where the row holds it already, so that a sort
    // can read it without making a string; null when the row makes the
    // text when asked (read text() then).
    virtual QStringView HeldText(int column) const;

private:
    static void KeysOf(const QTreeWidgetItem &row, quint64 &bytes, qint64 &created, qint64 &modified);
};

// The keys of a run of details rows by one column, by the sort rule above,
// kept as plain data (numbers, or the lower-cased texts end to end in one
// buffer) so that their order can be worked out on another thread while
// the rows stay with the GUI.
class DetailsSortKeys
{
public:
    explicit DetailsSortKeys(int column);

    int Column() const { return m_Column; }
    int Count() const { return m_Count; }
    void Reserve(int rows);
    // Appends the key of the next row.
    void Add(const QTreeWidgetItem &row);
    // Whether every row added is a MyRightTreeWidgetItem of one contents
    // class (so that DetailsRowReorder can put them in order).
    bool OneContentsClass() const { return m_ContentsClass != kMixedClasses; }
    // The positions of the rows added, ordered by their keys, equal keys in
    // the order added. Reads this object only: safe on any thread.
    std::vector<int> Order(Qt::SortOrder order) const;

private:
    int m_Column;
    bool m_Numeric;
    int m_Count = 0;
    static constexpr int kNoClassYet = -1;
    static constexpr int kMixedClasses = -2;
    int m_ContentsClass = kNoClassYet;
    std::vector<quint64> m_Numbers;
    // The lower-cased texts in blocks of at least kTextBlockUnits, each
    // text whole in one block (no block grows, so the keys of a million
    // names hold about their own size and never a second copy while a
    // block moves), and where each row's text lies.
    static constexpr size_t kTextBlockUnits = 32768;
    struct TextSpan
    {
        quint32 block;
        quint32 start;
        quint32 length;
    };
    std::vector<std::vector<char16_t>> m_TextBlocks;
    std::vector<TextSpan> m_Spans;
    // Room for `units` units of the next row's text, its span recorded.
    char16_t *TextRoom(size_t units);
    void AddText(QStringView text);
};

// Puts the top-level rows of a tree in a worked-out order: the rows are
// taken out at once and handed back a run at a time, so that the event loop
// can be served between runs. The rows current and selected before stay so.
class DetailsRowHandBack
{
public:
    // `order` holds every top-level row's position once.
    DetailsRowHandBack(QTreeWidget &tree, std::vector<int> order);
    // Rows not handed back are deleted.
    ~DetailsRowHandBack();
    DetailsRowHandBack(const DetailsRowHandBack &) = delete;
    DetailsRowHandBack &operator=(const DetailsRowHandBack &) = delete;

    bool Done() const { return m_Next >= m_Order.size(); }
    int HandedBack() const { return int(m_Next); }
    // Hands back the next `count` rows; the current and selected rows come
    // back with the last run.
    void Next(int count);
    void Rest() { Next(int(m_Order.size() - m_Next)); }
    // For a tree cleared meanwhile: the rows not handed back are deleted
    // and nothing is restored.
    void Discard();

private:
    QTreeWidget *m_Tree;
    std::vector<int> m_Order;
    size_t m_Next = 0;
    QList<QTreeWidgetItem *> m_Taken;
    QTreeWidgetItem *m_Current = nullptr;
    int m_CurrentColumn = 0;
    QList<QTreeWidgetItem *> m_Selected;
};

// Puts the top-level rows of a tree in a worked-out order in place: every
// row stays where it is in the tree and takes over the contents of the row
// the order puts there (a cycle of the order at a time, through one copy),
// so that the view neither loses nor lays out a row, and the rows stay in
// the memory order they were made in. The rows must all be
// MyRightTreeWidgetItem of one contents class (DetailsSortKeys::
// OneContentsClass); the model's signals are not emitted (the view is asked
// to paint again after each run). The selected rows and the current row
// follow their contents when the last run is done; until then the view's
// own clicks, presses and keys on rows are held off.
class DetailsRowReorder
{
public:
    // `order` holds every top-level row's position once (the position whose
    // contents go to each place); an order that does not fit moves nothing.
    DetailsRowReorder(QTreeWidget &tree, std::vector<int> order);
    // Rows not yet placed are placed.
    ~DetailsRowReorder();
    DetailsRowReorder(const DetailsRowReorder &) = delete;
    DetailsRowReorder &operator=(const DetailsRowReorder &) = delete;

    bool Done() const { return m_Placed >= m_Order.size(); }
    int Placed() const { return int(m_Placed); }
    const std::vector<int> &Order() const { return m_Order; }
    // Places the contents of the next `count` rows.
    void Next(int count);
    void Rest() { Next(int(m_Order.size() - m_Placed)); }
    // For a tree cleared meanwhile: no row is touched any more and nothing
    // is restored.
    void Discard();

private:
    MyRightTreeWidgetItem *Row(size_t position) const;
    void Finish();

    QTreeWidget *m_Tree;
    std::vector<int> m_Order;
    std::vector<bool> m_Placedness; // per position: its final contents are in
    size_t m_Placed = 0;
    size_t m_Scan = 0;              // where the next cycle is looked for
    size_t m_CycleStart = 0;
    size_t m_At = 0;                // the position filled next in the cycle
    MyRightTreeWidgetItem *m_Held = nullptr; // the cycle start's contents
    QObject *m_Hold = nullptr;               // the input held off meanwhile
    int m_Current = -1;
    int m_CurrentColumn = 0;
    std::vector<int> m_Selected;
};

// Whether `order` leaves every position where it is.
bool IsIdentityOrder(const std::vector<int> &order);

// Puts the top-level rows of `tree` in the order of the sort rule above by
// `column`, equal rows keeping their order (as QTreeWidget's own sort), at
// once: DetailsSortKeys and DetailsRowHandBack in one step.
void SortDetailsRows(QTreeWidget &tree, int column, Qt::SortOrder order);

// A details row of a file or deleted file (row kind 2 or 4): the tag menu
// is offered for it.
bool IsDetailsFileRow(const QTreeWidgetItem &row);

class ImageItem : public QObject, public QListWidgetItem
{
public:
    // The argument order is the result page's; ids arrive as int and are
    // kept as the entries' unsigned ids.
    ImageItem(int entryKind, int thumbWidth, int thumbHeight, const QString &fullName, const QString &secondText,
              quint8 flags, quint8 deleted, quint8 iconFinal, int parentId, int entryId, const QIcon &icon,
              const QString &displayName, QListWidget *list, int type = 0);
    ~ImageItem() override;

    quint8 GetFlagMask() const { return m_Flags; }
    quint32 GetEntryKind() const { return m_EntryKind; }
    quint8 IsThumbnailLoaded() const { return m_IconFinal; }
    quint32 GetParentId() const { return m_ParentId; }
    quint32 GetEntryId() const { return m_EntryId; }
    bool IsFolder() const { return m_Flags & 0x10; }

    // The result page reads and writes these directly.
    quint8 m_IconFinal = 0;      // the icon is final (folders, made thumbnails)
    QString m_DisplayName;
    QString m_SecondText;
    QString m_FullName;
    qint32 m_ThumbWidth = 0;     // the thumbnail size the icon was made for
    qint32 m_ThumbHeight = 0;
    quint8 m_Deleted = 0;        // bit 0: deleted
    quint32 m_ParentId = 0;
    quint32 m_EntryId = 0;
    quint32 m_EntryKind = 0;     // FoundFsKind
    quint8 m_Flags = 0;          // 0x10 folder
    // The check state the page last processed for the item: 1 checked,
    // 2 partly checked, 0 unchecked.
    int LastCheckState = 0;
};
