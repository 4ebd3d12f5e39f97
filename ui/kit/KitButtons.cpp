#include "ui/kit/KitButtons.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QMimeData>
#include <QUrl>

// --- MyButton, MyOverrideButton -----------------------------------------------------

MyButton::MyButton(QWidget *parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton:pressed{border:none;}"));
}

MyButton::~MyButton() = default;

void MyButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    emit MousePressed();
}

void MyButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    emit MouseEnter();
}

void MyButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    emit MouseLeave();
}

MyOverrideButton::MyOverrideButton(QWidget *parent) : MyButton(parent) {}

MyOverrideButton::~MyOverrideButton() = default;

CloseTitleButton::CloseTitleButton(QWidget *parent) : MyButton(parent)
{
    setIconSize(Scaled(QSize(12, 12)));
}

CloseTitleButton::~CloseTitleButton() = default;

MaximizeButton::MaximizeButton(QWidget *parent) : MyButton(parent)
{
    setIconSize(Scaled(QSize(12, 12)));
}

MaximizeButton::~MaximizeButton() = default;

MinimizeButton::MinimizeButton(QWidget *parent) : MyButton(parent)
{
    setIconSize(Scaled(QSize(12, 12)));
}

MinimizeButton::~MinimizeButton() = default;

// --- MyLabel -------------------------------------------------------------------------

MyLabel::MyLabel(QWidget *parent) : QLabel(parent)
{
    setMouseTracking(true);
    setAcceptDrops(true);
}

MyLabel::~MyLabel() = default;

void MyLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit MousePressed();
}

void MyLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    emit MouseReleased();
}

void MyLabel::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    emit MouseEnter();
}

void MyLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit MouseLeave();
}

void MyLabel::dragEnterEvent(QDragEnterEvent *event)
{
    emit MouseEnter();
    event->acceptProposedAction();
}

void MyLabel::dragLeaveEvent(QDragLeaveEvent *event)
{
    emit MouseLeave();
    event->accept();
}

void MyLabel::dropEvent(QDropEvent *event)
{
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    emit DroppedList(paths);
    event->acceptProposedAction();
}

QStringList MyLabel::DroppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls().mid(0, kMaxDroppedFiles))
        paths << url.toLocalFile();
    return paths;
}

// --- Picture-and-text buttons ------------------------------------------------------------

KitPictureTextButton::KitPictureTextButton(const QString &picture, const QSize &iconSize, bool scaledGaps,
                                           QWidget *parent)
    : QPushButton(parent), m_picture(picture)
{
    setFlat(true);
    setFixedSize(Scaled(QSize(341, 57)));

    m_pIconLabel = new QLabel(this);
    m_pIconLabel->setObjectName(QStringLiteral("IconLabel"));
    m_pIconLabel->setFixedSize(Scaled(iconSize));
    m_pIconLabel->setScaledContents(true);
    m_pIconLabel->setAlignment(Qt::AlignCenter);
    m_pIconLabel->setAttribute(Qt::WA_TranslucentBackground);

    m_pTextLabel = new QLabel(this);
    m_pTextLabel->setObjectName(QStringLiteral("TextLabel"));
    m_pTextLabel->setFixedHeight(Scaled(20));
    m_pTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTextLabel->setAttribute(Qt::WA_TranslucentBackground);

    const auto gap = [scaledGaps](int pixels) { return scaledGaps ? Scaled(pixels) : pixels; };
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, gap(10), 0);
    grid->setSpacing(gap(2));
    grid->addWidget(m_pIconLabel, 0, 1);
    grid->setColumnMinimumWidth(2, Scaled(5));
    grid->addWidget(m_pTextLabel, 0, 3);
}

KitPictureTextButton::~KitPictureTextButton() = default;

void KitPictureTextButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    emit MousePressed();
}

void KitPictureTextButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    m_pIconLabel->setPixmap(QPixmap(ThemePicture(m_picture + QStringLiteral("Hover.png"))));
    emit OnMouseEnter();
}

void KitPictureTextButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_pIconLabel->setPixmap(QPixmap(ThemePicture(m_picture + QStringLiteral(".png"))));
    emit OnMouseLeave();
}

CustomAdvancedSettingsButton::CustomAdvancedSettingsButton(QWidget *parent)
    : KitPictureTextButton(QStringLiteral("img_AdvancedSettings"), QSize(20, 15), true, parent)
{
    connect(this, &QPushButton::clicked, this, &CustomAdvancedSettingsButton::OnAdvancedSettingsButtonClicked);
}

CustomAdvancedSettingsButton::~CustomAdvancedSettingsButton() = default;

void CustomAdvancedSettingsButton::OnAdvancedSettingsButtonClicked()
{
    emit OnItemClicked();
}

CustomVMFindButton::CustomVMFindButton(QWidget *parent)
    : KitPictureTextButton(QStringLiteral("img_VMFind"), QSize(20, 20), false, parent)
{
    connect(this, &QPushButton::clicked, this, &CustomVMFindButton::OnVMFindButtonClicked);
}

CustomVMFindButton::~CustomVMFindButton() = default;

void CustomVMFindButton::OnVMFindButtonClicked()
{
    emit OnItemClicked();
}

// --- CustomRoundButton ---------------------------------------------------------------------

CustomRoundButton::CustomRoundButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
    setFixedSize(Scaled(QSize(95, 95)));
    setStyleSheet(TransparentButtonStyle());
    connect(this, &QPushButton::clicked, this, &CustomRoundButton::OnCustomRoundButtonClicked);
}

CustomRoundButton::~CustomRoundButton() = default;

void CustomRoundButton::SetItemId(unsigned int itemId)
{
    m_itemId = itemId;
}

void CustomRoundButton::OnCustomRoundButtonClicked()
{
    emit OnItemClicked(m_itemId);
}

void CustomRoundButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    emit MousePressed(m_itemId);
}

void CustomRoundButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    emit OnMouseEnter(m_itemId);
}

void CustomRoundButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    emit OnMouseLeave(m_itemId);
}
