#include "ui/kit/CustomHeader.h"

#include "ui/kit/KitStyles.h"

#include <QCheckBox>

QString HeaderCheckBoxStyle()
{
    return QStringLiteral("QCheckBox{background-color: transparent; border: 1px}"
                          "QCheckBox::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                          "QCheckBox::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}"
                          "QCheckBox::indicator:indeterminate {image: url(%1img_PartiallyCheckBox.png);}")
        .arg(ThemePictureFolder());
}

CustomHeader::CustomHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    m_pCheckBox = new QCheckBox(this);
    m_pCheckBox->setFocusPolicy(Qt::NoFocus);
    m_pCheckBox->move(m_pCheckBox->pos() + QPoint(8, 5));
    m_pCheckBox->setStyleSheet(HeaderCheckBoxStyle());
    m_pCheckBox->hide();
}

CustomHeader::~CustomHeader() = default;

void CustomHeader::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    emit MousePressed();
}
