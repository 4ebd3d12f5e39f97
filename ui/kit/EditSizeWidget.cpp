#include "ui/kit/EditSizeWidget.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

const QString kToolTipRule = QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}");

// The scroll bars of the unit list: the file-type page's own in Dark and
// Vibrant, the small embedded lists' in Light.
int UnitListScrollString()
{
    switch (gApp.Theme) {
    case ThemeDark: return 78;
    case ThemeVibrant: return 87;
    default: return 80;
    }
}

} // namespace

QString EditSizeButtonStyle(const QString &picture, const QString &checkedPicture)
{
    const QString folder = ThemePictureFolder();
    return TransparentButtonStyle()
           + QStringLiteral("QPushButton{border-image: url(%1%2.png)}QPushButton:hover { border-image: "
                            "url(%1%2Hover.png);}QPushButton:checked { border-image: url(%1%3.png);}")
                 .arg(folder, picture, checkedPicture)
           + kToolTipRule;
}

QString UnitBoxStyle()
{
    const QString folder = ThemePictureFolder();
    const QString arrow = QString::number(double(20.0f * gApp.UiScale), 'g', 6);
    const QString dropDown = QStringLiteral("subcontrol-origin: padding;subcontrol-position: top right;image: "
                                            "url(%1%2);width: %3px;height: %3px;border-top-right-radius: 2px;"
                                            "border-bottom-right-radius: 2px;}");
    return QStringLiteral("QComboBox{background-color:transparent;color:#000000;}QComboBox::item{background-color:"
                          "#FFFFFF;color:#000000;}QComboBox {border: 1px solid #2C2C2C;border-radius: 2px;}")
           + QStringLiteral("QComboBox::drop-down {") + dropDown.arg(folder, QStringLiteral("img_EditCombo.png"), arrow)
           + QStringLiteral("QComboBox::drop-down:hover {")
           + dropDown.arg(folder, QStringLiteral("img_EditComboHover.png"), arrow);
}

QString UnitListStyle()
{
    const QString frame = gApp.Theme == ThemeLight ? QStringLiteral("border: 1px solid #444444;") : QString();
    return QStringLiteral("QListView{%1border-radius:2px;color:black;selection-background-color: rgb(1,169,255);"
                          "background-color: white;margin: 0px;}")
               .arg(frame)
           + gApp.ThemeStyleStrings[size_t(UnitListScrollString())];
}

// --- EditSizeWidget ----------------------------------------------------------------------

EditSizeWidget::EditSizeWidget(QWidget *parent) : QFrame(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    const QFont roboto(QStringLiteral("Roboto"), 10);

    m_pEditButton = new MyButton(this);
    m_pEditButton->setObjectName(QStringLiteral("EditButton"));
    m_pEditButton->setFlat(true);
    m_pEditButton->setFixedSize(Scaled(QSize(16, 16)));
    m_pEditButton->setIconSize(Scaled(QSize(14, 14)));

    m_pSizeEdit = new QLineEdit(this);
    m_pSizeEdit->setObjectName(QStringLiteral("SizeEdit"));
    m_pSizeEdit->setFixedWidth(Scaled(54));
    m_pSizeEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pSizeEdit->setFont(roboto);
    m_pSizeEdit->setValidator(new QIntValidator(this));
    m_pSizeEdit->setMaxLength(kMaxSizeDigits);

    m_pUnitBox = new QComboBox(this);
    m_pUnitBox->setObjectName(QStringLiteral("UnitBox"));
    m_pUnitBox->setFixedWidth(Scaled(64));
    m_pUnitBox->addItem(tr("KB"));
    m_pUnitBox->addItem(tr("MB"));
    m_pUnitBox->setAttribute(Qt::WA_TranslucentBackground);
    m_pUnitBox->setFont(roboto);
    m_pUnitBox->setEditable(true);
    m_pUnitBox->lineEdit()->setReadOnly(true);
    m_pUnitBox->lineEdit()->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_pUnitBox->lineEdit()->setFont(m_pUnitBox->font());
    connect(m_pUnitBox->lineEdit(), &QLineEdit::selectionChanged, this,
            &EditSizeWidget::OnComboSizeSelectionChanged);

    m_pCancelButton = new MyButton(this);
    m_pCancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_pCancelButton->setFixedSize(Scaled(QSize(14, 14)));
    m_pCancelButton->setToolTip(tr("Cancel"));
    m_pApplyButton = new MyButton(this);
    m_pApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    m_pApplyButton->setFixedSize(Scaled(QSize(14, 14)));
    m_pApplyButton->setToolTip(tr("Apply changes"));

    m_pEditButton->setStyleSheet(EditSizeButtonStyle(QStringLiteral("img_EditSize"), QStringLiteral("img_EditSize")));
    m_pCancelButton->setStyleSheet(
        EditSizeButtonStyle(QStringLiteral("img_EditCancel"), QStringLiteral("img_EditCancelHover")));
    m_pApplyButton->setStyleSheet(
        EditSizeButtonStyle(QStringLiteral("img_EditApply"), QStringLiteral("img_EditApplyHover")));
    m_pSizeEdit->setStyleSheet(QStringLiteral(
        "QLineEdit{background-color: transparent;}QLineEdit{ border:1px solid #2C2C2C;border-radius: 2px;"
        "color:#000000}QMenu {background-color:#FFFFFF;color:#000000;}QMenu::item:disabled{background-color:"
        "#FFFFFF;color:#808080;}"));
    m_pUnitBox->setStyleSheet(UnitBoxStyle());

    // The drop-down list: a frameless popup without shadow.
    QAbstractItemView *list = m_pUnitBox->view();
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QWidget *popup = list->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    list->setStyleSheet(UnitListStyle());
    m_pUnitBox->setItemDelegate(new PopupItemDelegate(m_pUnitBox));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_pEditButton, 0, 0);
    grid->addWidget(m_pSizeEdit, 0, 1);
    grid->addWidget(m_pUnitBox, 0, 2);
    grid->setColumnMinimumWidth(3, Scaled(2));
    grid->addWidget(m_pApplyButton, 0, 4);
    grid->setColumnMinimumWidth(5, Scaled(2));
    grid->addWidget(m_pCancelButton, 0, 6);
    for (QWidget *part : {static_cast<QWidget *>(m_pSizeEdit), static_cast<QWidget *>(m_pUnitBox),
                          static_cast<QWidget *>(m_pCancelButton), static_cast<QWidget *>(m_pApplyButton)})
        part->hide();

    // The unit box's own line edit takes the presses on the box.
    for (QObject *watched : {static_cast<QObject *>(m_pSizeEdit), static_cast<QObject *>(m_pUnitBox),
                             static_cast<QObject *>(m_pUnitBox->lineEdit()), static_cast<QObject *>(list)})
        watched->installEventFilter(this);

    connect(m_pEditButton, &QPushButton::clicked, this, &EditSizeWidget::OnEditSizeClicked);
    connect(m_pCancelButton, &QPushButton::clicked, this, QOverload<>::of(&EditSizeWidget::OnCancelClicked));
    connect(m_pApplyButton, &QPushButton::clicked, this, QOverload<>::of(&EditSizeWidget::OnApplyClicked));
    connect(m_pUnitBox, QOverload<int>::of(&QComboBox::activated), this, &EditSizeWidget::OnComboItemChanged);
}

EditSizeWidget::~EditSizeWidget() = default;

void EditSizeWidget::SetFileTypeId(char groupId, unsigned short fileTypeId)
{
    m_groupId = groupId;
    m_fileTypeId = fileTypeId;
}

void EditSizeWidget::OnEditSizeClicked()
{
    emit OnItemClicked(m_groupId, m_fileTypeId);
}

void EditSizeWidget::OnCancelClicked()
{
    emit OnCancelClicked(m_groupId, m_fileTypeId);
}

void EditSizeWidget::OnApplyClicked()
{
    emit OnApplyClicked(m_groupId, m_fileTypeId);
}

void EditSizeWidget::LeaveUnitBox()
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_pUnitBox, &leave);
    m_pUnitBox->update();
}

void EditSizeWidget::OnComboItemChanged(int)
{
    LeaveUnitBox();
}

void EditSizeWidget::OnComboSizeSelectionChanged()
{
    m_pUnitBox->lineEdit()->deselect();
}

bool EditSizeWidget::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *list = m_pUnitBox->view();
    if (event->type() == QEvent::MouseButtonPress && watched != list) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    } else if (event->type() == QEvent::FocusOut && watched == list && list->isVisible()) {
        m_pUnitBox->hidePopup();
        LeaveUnitBox();
    }
    return QFrame::eventFilter(watched, event);
}

void EditSizeWidget::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit MousePressed();
}

void EditSizeWidget::enterEvent(QEvent *event)
{
    QFrame::enterEvent(event);
    emit MouseEnter();
}

void EditSizeWidget::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    emit MouseLeave();
}

// --- PopupItemDelegate -----------------------------------------------------------------------

PopupItemDelegate::PopupItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

PopupItemDelegate::~PopupItemDelegate() = default;

QSize PopupItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), Scaled(20));
}

void PopupItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}
