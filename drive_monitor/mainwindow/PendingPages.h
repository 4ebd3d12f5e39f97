// The main window's pages and windows whose engines are not built yet: the
// Scan Disk page, the settings window and the leave question. Each carries the form objects the main window
// shows, hides and fills; what they cannot do yet they say in a sentence
// ("not available yet") instead of pretending.
#pragma once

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
    // The page's message window (top level, hidden until a message).
    InfoDialogClass *InfoDlg = nullptr;

signals:
    // A surface scan has ended and the page shows its result.
    void OnScanFinished();
};

// The monitoring settings window (no parent). Its monitoring choices come
// with the settings engine; its help, update and language buttons work.
class Settings : public QWidget
{
    Q_OBJECT

public:
    Settings();
    ~Settings() override;
    QLabel *NotAvailableLbl;
    QPushButton *OkButton;
    QPushButton *CloseButton;
    QPushButton *HelpButton;
    QPushButton *UpdateButton;
    QPushButton *LanguageButton;
    QMenu *LanguageMenu = nullptr;
    // "English" to "Hindi", in UiLanguage order.
    QList<QAction *> LanguageEntries;
    // The checker the page made last (null until the first check).
    QPointer<QWidget> UpdateCheckDlg;

    // Makes the update checker of a check; it runs the whole check before
    // it returns and clears gMonitor.ManualUpdateCheck with its result.
    // None installed: the check says it is not available yet.
    static std::function<QWidget *(QWidget *parent)> UpdateCheckerFactory;

    // The eleven entries, checkable, the shown language marked, as the
    // menu of the Languages button.
    void CreateLanguageMenu();

public slots:
    void OnOpenSettingsHelp();
    // One check at a time: while one is open a click starts nothing.
    void OnCheckUpdate();
    void CheckUpdate();

    void OnChangeEnglishLanguage();
    void OnChangeGermanLanguage();
    void OnChangeFrenchLanguage();
    void OnChangeItalianLanguage();
    void OnChangeSpanishLanguage();
    void OnChangeJapneaseLanguage();
    void OnChangeChineaseLanguage();
    void OnChangeKoreanLanguage();
    void OnChangeDutchLanguage();
    void OnChangeBrazilLanguage();
    void OnChangeHindiLanguage();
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
