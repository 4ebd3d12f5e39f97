// The tag popup of the result page: "Select Tags" over eight rows (the seven
// coloured tags and the bookmark), each a check box, its colour picture and
// its name, and the checkable "OK" and "Cancel" buttons; either button
// accepts the dialog, so the caller reads which one is checked. Escape
// rejects it. Names and check marks live in the user store.
#pragma once

#include "ui/kit/KitDialog.h"

#include <QIcon>
#include <QString>

class QCheckBox;
class QKeyEvent;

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

class TaggingWdgt : public KitDialog
{
    Q_OBJECT
public:
    explicit TaggingWdgt(QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // The eight names and check marks from the user store; an absent mark
    // is written as true, an absent name as its default.
    void LoadTags();
    // The eight check marks into the user store.
    void SaveTagMarks();
    // Moves `popup` to (a.x + b.x, a.y + b.y + 100 * UiScale).
    static void MoveBelowAnchor(QWidget *popup, const QRect &a, const QRect &b);

    QLabel *HeadingLabel = nullptr;
    QCheckBox *TagBoxes[kTagCount] = {};
    QLabel *TagPictures[kTagCount] = {};
    QLabel *TagNames[kTagCount] = {};
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void RetranslateForm() override;
    void keyPressEvent(QKeyEvent *event) override;
};
