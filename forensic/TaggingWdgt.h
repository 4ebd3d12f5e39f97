// The tag popup of the result page: "Select Tags" over eight rows (the seven
// coloured tags and the bookmark), each a check box, its colour chip and its
// caption, and the checkable "Cancel" and "OK" (ApplyButton) buttons; either
// button accepts the popup, so the caller reads which one is checked, and
// Escape rejects it. Captions and ticks live in the user store; the ticks
// are written only by SaveTagMarks, which the caller runs after OK.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace platform {
class SettingsStore;
}

// Tag numbers: 1 to 7 the coloured tags, 8 the bookmark.
constexpr int kTagCount = 8;
constexpr int kBookmarkTag = 8;

// "Tag1Name" ... "Tag7Name", "BookMarkName"; "Tag1Mark" ... "Tag7Mark", "BookMark".
QString TagNameKey(int tag);
QString TagMarkKey(int tag);
// "Category 1" ... "Category 7", "Bookmark" (translated).
QString DefaultTagName(int tag);
// The stored name of a tag, its default when absent or empty.
QString StoredTagName(const platform::SettingsStore *store, int tag);
// The colour picture of a tag, an empty icon for any other number.
QIcon TagPicture(int tag);

class TaggingWdgt : public QDialog
{
    Q_OBJECT
public:
    explicit TaggingWdgt(QWidget *parent = nullptr);

    // To (window x + anchor x, window y + anchor y + 100 x scale).
    void MoveBelowAnchor(const QRect &window, const QRect &anchor);
    // The eight ticks and captions from the user store; a missing tick is
    // written as true, a missing caption as its default (an empty one is
    // shown as its default and stays empty).
    void LoadTags();
    // The eight ticks into the user store, in table order.
    void SaveTagMarks();
    // The popup's and every widget's design rectangle times the scale.
    void ApplyScaledGeometry();

    // Tag1CheckBox ... Tag7CheckBox, BookMarkCheckBox; the captions likewise.
    QList<QCheckBox *> TagCheckBoxes() const;
    QList<QLabel *> TagTextLabels() const;

    QFrame *frame = nullptr;
    QFrame *OptionsFrame = nullptr;
    QLabel *label = nullptr;
    QLabel *lineLabel2 = nullptr;
    QLabel *lineLabel = nullptr;
    QLabel *lineLabel3 = nullptr;
    QFrame *Tag1Frame = nullptr, *Tag2Frame = nullptr, *Tag3Frame = nullptr, *Tag4Frame = nullptr,
           *Tag5Frame = nullptr, *Tag6Frame = nullptr, *Tag7Frame = nullptr, *BookMarkFrame = nullptr;
    QCheckBox *Tag1CheckBox = nullptr, *Tag2CheckBox = nullptr, *Tag3CheckBox = nullptr, *Tag4CheckBox = nullptr,
              *Tag5CheckBox = nullptr, *Tag6CheckBox = nullptr, *Tag7CheckBox = nullptr,
              *BookMarkCheckBox = nullptr;
    QLabel *Tag1PixLabel = nullptr, *Tag2PixLabel = nullptr, *Tag3PixLabel = nullptr, *Tag4PixLabel = nullptr,
           *Tag5PixLabel = nullptr, *Tag6PixLabel = nullptr, *Tag7PixLabel = nullptr, *BookMarkPixLabel = nullptr;
    QLabel *Tag1TextLabel = nullptr, *Tag2TextLabel = nullptr, *Tag3TextLabel = nullptr, *Tag4TextLabel = nullptr,
           *Tag5TextLabel = nullptr, *Tag6TextLabel = nullptr, *Tag7TextLabel = nullptr,
           *BookMarkTextLabel = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *ApplyButton = nullptr;

protected:
    // A left or right press on OK or Cancel raises the floating windows
    // first; nothing is consumed.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void RetranslateUi();
    void ApplyTranslucency();
    void SetThemePalette();
    void ApplyButtonAndCheckStyles();
    QList<QFrame *> RowFrames() const;
    QList<QLabel *> PixLabels() const;
};
