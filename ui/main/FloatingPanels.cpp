#include "ui/main/FloatingPanels.h"

#include "core/GlobalApp.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/MainWindow.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

constexpr Qt::WindowFlags kToolPanelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;

QPushButton *HiddenBarButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->hide();
    return button;
}

} // namespace

void ShowNotAvailableYet(QWidget *parent)
{
    const QString title = QCoreApplication::translate("MainWindow", "Not available yet");
    const QString text = QCoreApplication::translate("MainWindow", "This function is not available yet.");
    const QRect area = gApp.MainWnd ? gApp.MainWnd->geometry() : QRect();
    gApp.ShowSmallMessageDlg(MsgIconInformation, title, text, 0, area, parent);
}

// --- CustomScanWidget ----------------------------------------------------------------

CustomScanWidget::CustomScanWidget(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CustomScanWdgt"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    ProgressFrame = new QWidget(central);
    ProgressFrame->setObjectName(QStringLiteral("ProgressFrame"));
    ProgressFrame->hide();
    PauseButton = HiddenBarButton(central, "PauseButton");
    StopButtonOnResult = HiddenBarButton(central, "StopButtonOnResult");
    StopButtonOnOther = HiddenBarButton(central, "StopButtonOnOther");
    m_pActionButton = new CustomRoundButton(central);
    m_pActionButton->setFixedSize(Scaled(95), Scaled(95));
    connect(m_pActionButton, &CustomRoundButton::OnItemClicked, this, &CustomScanWidget::SetItemClicked);
    setWindowFlags(kToolPanelFlags);
    setAttribute(Qt::WA_TranslucentBackground);
    if (gApp.Product == ProductPhotoRecovery)
        setWindowTitle(QCoreApplication::translate("CustomScanWidget", "Lumarine"));
    else if (gApp.Product == ProductDataRecovery)
        setWindowTitle(QCoreApplication::translate("CustomScanWidget", "Salvorix"));
    setFixedSize(Scaled(95), Scaled(95));
}

void CustomScanWidget::SetMode(int mode)
{
    m_nBarMode = mode;
    PauseButton->hide();
    StopButtonOnResult->hide();
    StopButtonOnOther->hide();
    ProgressFrame->hide();
    setFixedSize(Scaled(95), Scaled(95));
    m_pActionButton->setFixedSize(Scaled(95), Scaled(95));
}

void CustomScanWidget::SetProgressMode(int, int) {}

void CustomScanWidget::ApplyControlIcons() {}

void CustomScanWidget::ApplyModeStyle(int) {}

void CustomScanWidget::SetItemClicked(unsigned int)
{
    ShowNotAvailableYet(this);
}

// --- MoreToolsWdgt --------------------------------------------------------------------

MoreToolsWdgt::MoreToolsWdgt(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MoreToolsWdgt"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

void MoreToolsWdgt::ApplyPageBackground(int) {}

void MoreToolsWdgt::ApplyThemePalette() {}

void MoreToolsWdgt::ApplyButtonStyles() {}

void MoreToolsWdgt::UpdateToolList() {}

void MoreToolsWdgt::OnClose()
{
    hide();
}

// --- ScanDetailsWdgt ------------------------------------------------------------------

ScanDetailsWdgt::ScanDetailsWdgt(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ScanDetailsWdgt"));
    setWindowFlags(kToolPanelFlags);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(Scaled(382), Scaled(100));
}

void ScanDetailsWdgt::ApplyPageBackground(int) {}

void ScanDetailsWdgt::ApplyThemePalette() {}

void ScanDetailsWdgt::ApplyButtonStyles() {}
