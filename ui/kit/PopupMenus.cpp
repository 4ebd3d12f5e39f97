#include "ui/kit/PopupMenus.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/ThemedMenuStyle.h"

#include <QFrame>
#include <QGridLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QTextEdit>

namespace {

// The frameless, transparent look of the menus that draw their own content.
void MakeTransparentMenu(QMenu *menu)
{
    menu->setMouseTracking(true);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    menu->setStyleSheet(QStringLiteral("background:transparent;"));
    menu->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

// --- PopupMenu -----------------------------------------------------------------------

PopupMenu::PopupMenu(QObject *owner, int pageId, QWidget *parent) : QMenu(parent), m_owner(owner)
{
    setMouseTracking(true);
    SetThemedMenuStyle(this, pageId);
    connect(this, &QMenu::aboutToShow, this, &PopupMenu::OnRaised);
    connect(this, &QMenu::aboutToHide, this, &PopupMenu::OnRaised);
}

PopupMenu::~PopupMenu() = default;

void PopupMenu::OnRaised()
{
    emit EventMenuShow();
}

void PopupMenu::showEvent(QShowEvent *event)
{
    move(x() - 5, y() + 10);
    QMenu::showEvent(event);
}

// --- CustomPopupMenu -------------------------------------------------------------------

CustomPopupMenu::CustomPopupMenu(QWidget *owner, QWidget *parent) : QMenu(parent), m_owner(owner)
{
    MakeTransparentMenu(this);
}

CustomPopupMenu::~CustomPopupMenu() = default;

void CustomPopupMenu::showEvent(QShowEvent *event)
{
    // Without an owner there is nothing to open over: Qt's place stays.
    if (m_owner)
        move(x(), y() - (m_owner->height() - 20));
    QMenu::showEvent(event);
}

// QMenu's own hide handling ends exec() (the info button's menu runs that
// way) and says aboutToHide(); without it the caller would never return.
void CustomPopupMenu::hideEvent(QHideEvent *event)
{
    QMenu::hideEvent(event);
    event->accept();
    emit MenuHide();
}

// --- DriveInfoPopupMenu ------------------------------------------------------------------

DriveInfoPopupMenu::DriveInfoPopupMenu(QWidget *owner, QWidget *parent) : QMenu(parent), m_owner(owner)
{
    MakeTransparentMenu(this);
    connect(this, &QMenu::aboutToShow, this, QOverload<>::of(&DriveInfoPopupMenu::OnAboutToShow));
}

DriveInfoPopupMenu::~DriveInfoPopupMenu() = default;

void DriveInfoPopupMenu::SetDiskNumber(int diskNumber)
{
    m_diskNumber = diskNumber;
}

void DriveInfoPopupMenu::OnAboutToShow()
{
    emit OnAboutToShow(static_cast<unsigned int>(m_diskNumber));
}

void DriveInfoPopupMenu::showEvent(QShowEvent *event)
{
    // Without its tile the popup only moves left.
    const int down = m_owner ? m_owner->height() - 32 : 0;
    move(x() - 250, y() + down);
    QMenu::showEvent(event);
}

void DriveInfoPopupMenu::hideEvent(QHideEvent *event)
{
    QMenu::hideEvent(event);
    event->accept();
}

// --- DriveInfoWidgetAction -----------------------------------------------------------------

DriveInfoWidgetAction::DriveInfoWidgetAction(int sizeVariant, QObject *parent)
    : QWidgetAction(parent), m_sizeVariant(sizeVariant)
{
}

DriveInfoWidgetAction::~DriveInfoWidgetAction() = default;

void DriveInfoWidgetAction::SetDriveId(int driveId)
{
    m_driveId = driveId;
}

int DriveInfoWidgetAction::GetDriveId() const
{
    return m_driveId;
}

QWidget *DriveInfoWidgetAction::createWidget(QWidget *parent)
{
    m_frame = new QFrame(parent);
    m_frame->setStyleSheet(QStringLiteral(
        "border: 0px;background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #FFFFFF, stop:1 #FFFFFF);"));
    m_frame->setAttribute(Qt::WA_TranslucentBackground);

    m_textBox = new QTextEdit(m_frame);
    m_textBox->setReadOnly(true);
    m_textBox->setFixedSize(Scaled(294), Scaled(m_sizeVariant == 0 ? 120 : 90));
    const bool light = gApp.Theme == ThemeLight;
    m_textBox->setStyleSheet(DriveInfoScrollBarStyle()
                             + (light ? QStringLiteral("QTextEdit{ border:1px solid #829DB0;border-radius: 1px;"
                                                       "color:#000000}")
                                      : QStringLiteral("QTextEdit{ border:0px solid #829DB0;border-radius: 4px;"
                                                       "color:#000000}")));

    auto *grid = new QGridLayout(m_frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_textBox, 0, 3);
    return m_frame;
}

QString DriveInfoScrollBarStyle()
{
    const char *track = "";
    const char *handle = "#8E8E8E";
    const char *active = "#AEAEAE";
    const char *activeRadius = "2px";
    switch (gApp.Theme) {
    case ThemeVibrant:
        track = "background: transparent;";
        handle = "#BEBEBE";
        active = "#E8E8E8";
        activeRadius = "4px";
        break;
    case ThemeDark:
        handle = "#76777A";
        active = "#8F9197";
        break;
    default: break;
    }
    const QString vertical = QStringLiteral("QScrollBar::handle:vertical%1 {border-radius: %2;background-color: %3;"
                                            "min-height: 16px;width: %4;margin: 2px 2px 2px 2px;}");
    const QString horizontal = QStringLiteral("QScrollBar::handle:horizontal%1 {border-radius: %2;"
                                              "background-color: %3;min-width: 16px;height: %4;"
                                              "margin: 2px 2px 2px 2px;}");
    QString sheet = QStringLiteral("QScrollBar:vertical {border: 0px;%1width: 12px;margin: 0px 0px 0px 0px;}")
                        .arg(QLatin1String(track));
    sheet += vertical.arg(QString(), QStringLiteral("4px"), QLatin1String(handle), QStringLiteral("8px"));
    for (const char *state : {":hover", ":pressed"})
        sheet += vertical.arg(QLatin1String(state), QLatin1String(activeRadius), QLatin1String(active),
                              QStringLiteral("4px"));
    sheet += QStringLiteral("QScrollBar::sub-line:vertical {border: 0px;background: none;height: 0px;}"
                            "QScrollBar::add-line:vertical {border: 0px;background: none;height: 0px;}"
                            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {background: none;}");
    sheet += QStringLiteral("QScrollBar:horizontal {border: 0px;%1height: 12px;margin: 0px 0px 0px 0px;}")
                 .arg(QLatin1String(track));
    sheet += horizontal.arg(QString(), QStringLiteral("4px"), QLatin1String(handle), QStringLiteral("8px"));
    for (const char *state : {":hover", ":pressed"})
        sheet += horizontal.arg(QLatin1String(state), QLatin1String(activeRadius), QLatin1String(active),
                                QStringLiteral("4px"));
    sheet += QStringLiteral("QScrollBar::sub-line:horizontal {border: 0px;background: none;width: 4px;}"
                            "QScrollBar::add-line:horizontal {border: 0px;background: none;width: 4px;}"
                            "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {background: none;}"
                            "QAbstractScrollArea::corner {background: transparent;}");
    return sheet;
}
