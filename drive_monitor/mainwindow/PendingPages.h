// The main window's pages and windows whose engines are not built yet: the
// Scan Disk and Clone Disk pages, the settings window, the clone warning
// and the leave question. Each carries the form objects the main window
// shows, hides and fills; what they cannot do yet they say in a sentence
// ("not available yet") instead of pretending.
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

// The sentence of every road whose engine is not built yet.
QString NotAvailableYetText();

class ScanDisk : public QWidget
{
    Q_OBJECT

public:
    explicit ScanDisk(QWidget *parent);

    // The drive's size text and sector count from gApp.SelectedDrive, and
    // the block map reset to it. With no drive selected the figures are
    // emptied and the block map is left as it was.
    void ShowDriveDetails();
    // The block map's range: the selected drive's sectors (nothing without
    // a drive).
    void ResetBlockMap();

    QLabel *ScanDiskLbl;
    QLabel *TestHeadingLabel;
    QFrame *frame;   // surface-scan figures
    QFrame *frame_2; // the test choice
    QFrame *frame_3; // the block map
    QFrame *frame_4; // the self-test view
    QRadioButton *radioButton;  // the surface scan
    QRadioButton *radioButton_2; // the self-test
    QLabel *DiskSizeLbl, *DiskSizeValLbl, *TotalBlkLbl, *TotalBlkValLbl, *BlockSizeLbl, *BlockSizeValLbl;
    QLabel *ProcessesLbl, *ProcessedVal, *BadBlkLbl, *BadBlkValLbl, *TimeElapsedLbl, *ElapsedValLbl;
    QLabel *RemTimeValLbl, *TimeReLbl;
    QLabel *ProcessNameLbl, *BlueClrLbl, *RedClrLBl, *ProcesClrLl;
    QLabel *NotAvailableLbl;

    // The surface-scan figures and the legend, in the order they are shown.
    QList<QLabel *> FigureLabels() const;
    QList<QLabel *> LegendLabels() const;
    // Times the block map was reset to a drive.
    int BlockMapResets = 0;
};

class CloneDisk : public QWidget
{
    Q_OBJECT

public:
    explicit CloneDisk(QWidget *parent);

    // The source entry's disk on the page (its size text).
    void ShowDiskDetails();

    QComboBox *SourceComboBox;
    QComboBox *DestinationComboBox;
    QLabel *SourceSizeValLbl;
    QLabel *NotAvailableLbl;
    QHash<int, int> CloneDriveIdByEntry;
};

// The monitoring settings window (no parent).
class Settings : public QWidget
{
    Q_OBJECT

public:
    Settings();
    QLabel *NotAvailableLbl;
};

// The confirmation before a clone (no parent).
class CloneWarning : public QDialog
{
    Q_OBJECT

public:
    CloneWarning();
    void SetDpiGeometry();
    void InitUi();
    QLabel *HeaderLabel;
    QLabel *InfoLabel;
};

// The question before leaving a Scan Disk page with results (no parent).
class ScanSwitchClass : public QWidget
{
    Q_OBJECT

public:
    ScanSwitchClass();
    QWidget *ScanSwitchWgt;
    QLabel *HeaderLabel;
    QLabel *label;
    QLabel *InfoLbl;
    QPushButton *YesButton;
    QPushButton *NoButton;
};
