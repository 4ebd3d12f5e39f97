// What the pages that list image files share: the list with its header
// and the Add and Remove buttons under it.
#pragma once

#include <QtGlobal>

#include <initializer_list>
#include <utility>

class CustomHeader;
class MyButton;
class MyTreeWidget;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QWidget;

// The kind of an image list's row: a volume image, a whole-disk image, a
// volume inside a whole-disk image.
enum ImageRowKind : int {
    ImageRowVolumeImage = 8,   // drive kind 7
    ImageRowDiskImage = 9,     // drive kind 6 or 9
    ImageRowImageVolume = 10,  // drive kind 10
};

// A list of image files: a CustomHeader (its select-all box hidden,
// sections clickable, the last one stretching), `columns` columns with the
// `hidden` ones hidden and the (column, design width) pairs sized, middle
// elision, uniform rows, no frame, at least 255 pixels wide, 26 by 26
// icons, header texts in Roboto 10 on the left. Sizes are scaled.
MyTreeWidget *CreateImageFileList(QWidget *parent, CustomHeader **header, int columns, std::initializer_list<int> hidden,
                                  std::initializer_list<std::pair<int, int>> widths);

// The 26 by 26 Add and Remove buttons (Remove disabled until a row is
// chosen) in a row that keeps them on the left.
QHBoxLayout *CreateAddRemoveRow(MyButton *add, MyButton *remove);

// The page's column down to the buttons: 30 pixels, the title,
// `descriptionGap` pixels, the description, 10, the list taking the height
// that is left, 3, the buttons. `*row` is then the next free row.
QGridLayout *CreateImageFileColumn(QLabel *title, QLabel *description, int descriptionGap, MyTreeWidget *list,
                                   QHBoxLayout *buttons, int *row);
