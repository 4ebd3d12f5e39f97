#include "ui/kit/OptionButtons.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const char kPictureProperty[] = "picturePath";

// The option entry's look, shared by the option and the More entries.
void BuildEntryLayout(QPushButton *button, QLabel *&icon, QLabel *&text)
{
    button->setFlat(true);
    button->setFixedSize(Scaled(224), Scaled(26));
    button->setCheckable(true);
    button->setChecked(false);

    icon = new QLabel(button);
    icon->setObjectName(QStringLiteral("IconLabel"));
    icon->setScaledContents(true);
    icon->setFixedSize(Scaled(24), Scaled(24));
    icon->setAlignment(Qt::AlignCenter);

    text = new QLabel(button);
    text->setObjectName(QStringLiteral("TextLabel"));
    text->setFixedHeight(Scaled(26));
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void FinishEntryLayout(QPushButton *button, QLabel *icon, QLabel *text)
{
    auto *textBox = new QVBoxLayout;
    textBox->setContentsMargins(0, 0, 0, 0);
    textBox->setSpacing(0);
    textBox->addWidget(text);

    auto *grid = new QGridLayout(button);
    grid->addWidget(icon, 0, 1);
    grid->addLayout(textBox, 0, 3);
    grid->setColumnMinimumWidth(0, Scaled(5));
    grid->setColumnMinimumWidth(2, Scaled(5));
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(2, 0);
    grid->setColumnStretch(3, 1);
    grid->setContentsMargins(Scaled(5), 0, Scaled(5), 0);
    grid->setSpacing(0);
}

} // namespace

void SetLabelPicture(QLabel *label, const QString &path)
{
    label->setPixmap(QPixmap(path));
    label->setProperty(kPictureProperty, path);
}

QString LabelPicture(const QLabel *label)
{
    return label->property(kPictureProperty).toString();
}

void ApplyEntryTextPalette(QLabel *label)
{
    int grey = 0;
    if (gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark)
        grey = 255;
    else if (gApp.Theme == ThemeLight)
        grey = 67;
    const QBrush brush(QColor(grey, grey, grey, 255), Qt::SolidPattern);
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::WindowText, brush);
        palette.setBrush(group, QPalette::ButtonText, brush);
    }
    label->setPalette(palette);
}

// --- CustomOptionButton ----------------------------------------------------------

CustomOptionButton::CustomOptionButton(QWidget *parent) : QPushButton(parent)
{
    InitButton();
    connect(this, &QPushButton::clicked, this, &CustomOptionButton::OnCustomOptionButtonClicked);
}

CustomOptionButton::~CustomOptionButton() = default;

void CustomOptionButton::InitButton()
{
    BuildEntryLayout(this, m_pIconLabel, m_pTextLabel);
    FinishEntryLayout(this, m_pIconLabel, m_pTextLabel);
}

void CustomOptionButton::OnCustomOptionButtonClicked()
{
    emit OnItemClicked();
}

void CustomOptionButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    event->ignore();
}

void CustomOptionButton::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void CustomOptionButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave();
}

// --- OtherMenuButton -------------------------------------------------------------

OtherMenuButton::OtherMenuButton(QWidget *parent) : QPushButton(parent)
{
    InitButton();
    connect(this, &QPushButton::clicked, this, &OtherMenuButton::OnMenuButtonClicked);
}

OtherMenuButton::~OtherMenuButton() = default;

void OtherMenuButton::InitButton()
{
    BuildEntryLayout(this, m_pIconLabel, m_pTextLabel);
    ApplyTextPalette();
    FinishEntryLayout(this, m_pIconLabel, m_pTextLabel);
}

void OtherMenuButton::ApplyTextPalette()
{
    ApplyEntryTextPalette(m_pTextLabel);
}

void OtherMenuButton::OnMenuButtonClicked()
{
    emit OnItemClicked();
}

void OtherMenuButton::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void OtherMenuButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave();
}

// --- MenuItemsButton -------------------------------------------------------------

MenuItemsButton::MenuItemsButton(QWidget *parent) : QPushButton(parent)
{
    setMouseTracking(true);
    setFlat(true);
    InitButton();
    connect(this, &QPushButton::clicked, this, &MenuItemsButton::OnMenuItemsButtonClicked);
}

MenuItemsButton::~MenuItemsButton() = default;

void MenuItemsButton::InitButton()
{
    setFlat(true);
    setFixedSize(Scaled(146), Scaled(64));
    setCheckable(true);
    setChecked(false);

    m_pIconLabel = new QLabel(this);
    m_pIconLabel->setObjectName(QStringLiteral("IconLabel"));
    m_pIconLabel->setFixedSize(Scaled(30), Scaled(30));
    m_pIconLabel->setScaledContents(true);
    m_pIconLabel->setAlignment(Qt::AlignCenter);

    m_pTextLabel = new QLabel(this);
    m_pTextLabel->setObjectName(QStringLiteral("TextLabel"));
    m_pTextLabel->setFixedSize(Scaled(140), Scaled(25));
    m_pTextLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    m_pTextLabel->setAlignment(Qt::AlignCenter);
    m_pTextLabel->setStyleSheet(
        QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
    ApplyEntryTextPalette(m_pTextLabel);

    auto *iconRow = new QGridLayout;
    iconRow->setColumnStretch(0, 1);
    iconRow->addWidget(m_pIconLabel, 0, 1);
    iconRow->setColumnStretch(2, 1);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(0);

    auto *column = new QGridLayout;
    column->setRowMinimumHeight(0, Scaled(10));
    column->addLayout(iconRow, 1, 0);
    column->setRowMinimumHeight(2, Scaled(10));
    column->addWidget(m_pTextLabel, 3, 0);
    column->setRowMinimumHeight(4, Scaled(10));
    for (int row : {0, 2, 4})
        column->setRowStretch(row, 0);
    column->setContentsMargins(Scaled(5), 0, Scaled(5), 0);
    column->setSpacing(0);

    auto *outer = new QGridLayout(this);
    outer->setColumnStretch(0, 1);
    outer->addLayout(column, 0, 1);
    outer->setColumnStretch(2, 1);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
}

void MenuItemsButton::SetItemId(quint32 itemId)
{
    m_itemId = itemId;
}

void MenuItemsButton::SetMenuPosition(quint32 position)
{
    m_menuPosition = position;
}

void MenuItemsButton::OnMenuItemsButtonClicked()
{
    emit OnItemClicked(m_itemId);
}

void MenuItemsButton::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter(m_itemId);
}

void MenuItemsButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave(m_itemId);
}
