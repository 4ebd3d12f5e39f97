#include "ui/main/FloatingPanels.h"

#include "core/GlobalApp.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/MainWindow.h"

#include <QCoreApplication>

void ShowNotAvailableYet(QWidget *parent)
{
    const QString title = QCoreApplication::translate("MainWindow", "Not available yet");
    const QString text = QCoreApplication::translate("MainWindow", "This function is not available yet.");
    const QRect area = gApp.MainWnd ? gApp.MainWnd->geometry() : QRect();
    gApp.ShowSmallMessageDlg(MsgIconInformation, title, text, 0, area, parent);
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
