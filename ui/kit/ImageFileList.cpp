#include "ui/kit/ImageFileList.h"

#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitList.h"
#include "ui/kit/ResultViews.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTreeWidgetItem>

MyTreeWidget *CreateImageFileList(QWidget *parent, CustomHeader **header, int columns, std::initializer_list<int> hidden,
                                  std::initializer_list<std::pair<int, int>> widths)
{
    auto *list = new MyTreeWidget(parent);
    list->setFrameShape(QFrame::NoFrame);
    CustomHeader *view = InstallListHeader(list, columns, hidden, widths);
    view->setSectionsClickable(true);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setUniformRowHeights(true);
    list->setMinimumWidth(Scaled(255));
    list->setIconSize(QSize(Scaled(26), Scaled(26)));
    StyleHeaderTexts(list, columns, QFont(QStringLiteral("Roboto"), 10));
    *header = view;
    return list;
}

QHBoxLayout *CreateAddRemoveRow(MyButton *add, MyButton *remove)
{
    for (MyButton *button : {add, remove})
        button->setFixedSize(Scaled(26), Scaled(26));
    remove->setEnabled(false);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Scaled(4));
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    return row;
}

QGridLayout *CreateImageFileColumn(QLabel *title, QLabel *description, int descriptionGap, MyTreeWidget *list,
                                   QHBoxLayout *buttons, int *row)
{
    auto *content = new QGridLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    int at = 0;
    content->setRowMinimumHeight(at++, Scaled(30));
    content->addWidget(title, at++, 0);
    content->setRowMinimumHeight(at++, Scaled(descriptionGap));
    content->addWidget(description, at++, 0);
    content->setRowMinimumHeight(at++, Scaled(10));
    content->addWidget(list, at, 0);
    content->setRowStretch(at++, 1);
    content->setRowMinimumHeight(at++, Scaled(3));
    content->addLayout(buttons, at++, 0);
    *row = at;
    return content;
}
