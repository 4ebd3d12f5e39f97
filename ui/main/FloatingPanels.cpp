/*
 * Builds the translated message and shows it through gApp with the main window's geometry, or with
 * an empty rectangle while there is no main window.
 */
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
