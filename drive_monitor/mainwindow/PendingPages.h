// The sentence of the main window's roads whose engines are not built yet,
// and the headers of the pages the main window builds (the Scan Disk page,
// its questions and the settings window).
#pragma once

#include "drive_monitor/mainwindow/ScanDisk.h"
#include "drive_monitor/mainwindow/ScanSwitchClass.h"
#include "drive_monitor/mainwindow/Settings.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class InfoDialogClass;
class QAction;
class QComboBox;
class QMenu;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

// The sentence of every road whose engine is not built yet.
QString NotAvailableYetText();


