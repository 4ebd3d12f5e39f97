// An item of the result page's left trees (folder tree, File Type tree,
// deleted and tag lists) that holds what those items carry in a few fixed
// fields instead of QTreeWidgetItem's per-column lists of QVariants: the
// caption, the decimal texts of columns 1 to 9 as numbers, the check state
// of column 0, and the font, colour and picture every item shares as
// indexes into tables of the values in use. A folder tree of a million
// folders then costs a few hundred bytes per item instead of well over a
// thousand.
//
// It reads and writes like any QTreeWidgetItem: a value the fields cannot
// hold (a text that is not a plain decimal, another role, a column past
// the fields) goes to the base storage for good, and every change is
// announced to the model for its own column and roles, as the base does.
#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include <array>
#include <functional>

// A caption's units in one block behind their count, one byte each when
// all of them are Latin-1; no block for an empty text.
class CaptionText
{
public:
    CaptionText() = default;
    CaptionText(const CaptionText &other);
    CaptionText &operator=(const CaptionText &other);
    ~CaptionText();

    void Set(const QString &text);
    QString Text() const;
    bool Equals(const QString &text) const;

private:
    // The first word: units << 1, bit 0 set for two bytes a unit.
    void *m_block = nullptr;
};

class LeftTreeItem final : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 2;

    LeftTreeItem();

    // A deep copy, its children included, of the same kind.
    QTreeWidgetItem *clone() const override;
    // The same, leaving out every descendant for which `keep` is false,
    // with its subtree (items of other kinds are copied whole).
    QTreeWidgetItem *CloneKeeping(const std::function<bool(const QTreeWidgetItem &)> &keep) const;
    // A copy of this item alone, without its children.
    LeftTreeItem *CloneAlone() const;
    // The number the text of `column` (1 to 9) holds in the fields; false
    // when the text is not held there (unset, or in the base storage).
    bool HeldNumber(int column, quint32 &number) const;
    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

    // Gives back the lists a tree reserves for each of its columns in an
    // item it takes in one at a time (a hundred bytes and more), unless the
    // base storage holds a value.
    void ReleaseColumnReserve();

private:
    // Field states beside the values: not set, or held by the base.
    static constexpr quint8 kUnset = 0;
    static constexpr quint8 kInBase = 255;
    static constexpr int kNumberColumns = 9; // columns 1 to 9
    static constexpr int kFontColumns = 4;   // columns 0 to 3

    // Columns 1, 2 and 9 (ids, parents, counts) hold 32-bit numbers, 3 to
    // 8 (codes and kinds) 16-bit ones; a larger number there goes to the
    // base storage. An item then takes 112 bytes with the allocator's
    // header instead of 128.
    static bool WideColumn(int column) { return column == 1 || column == 2 || column == 9; }
    quint32 Number(int column) const;
    void SetNumber(int column, quint32 number);

    bool SetText(int column, const QVariant &value);
    bool SetCheck(const QVariant &value);
    static bool SetShared(quint8 &slot, int role, const QVariant &value);
    void Announce(int column, int role) const;

    // The two bit sets first: they fit in the end of the base's last word.
    quint16 m_textSet = 0;    // bit c: column c's text is held here
    quint16 m_textInBase = 0; // bit c: column c's text is in the base storage
    CaptionText m_caption;
    std::array<quint32, 3> m_wideNumbers{};   // columns 1, 2 and 9
    std::array<quint16, 6> m_narrowNumbers{}; // columns 3 to 8
    quint8 m_check = kUnset;  // 1 + the check state of column 0
    std::array<quint8, kFontColumns> m_font{};
    quint8 m_foreground = kUnset; // column 0
    quint8 m_icon = kUnset;       // column 0
    bool m_baseUsed = false;      // a value went to the base storage
};

// ReleaseColumnReserve for every LeftTreeItem of `root`'s subtree (root
// included), after the subtree joined a tree.
void ReleaseColumnReserves(QTreeWidgetItem *root);
