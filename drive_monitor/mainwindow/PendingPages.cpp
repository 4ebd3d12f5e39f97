/*
 * Looks up one fixed sentence in the translation context MainWindow.
 */
#include "drive_monitor/mainwindow/PendingPages.h"

#include <QCoreApplication>

QString NotAvailableYetText()
{
    return QCoreApplication::translate("MainWindow", "This function is not available yet.");
}
