// The main window's pages and windows whose engines are not built yet: the
// Clone Disk page, the settings window and the clone warning (the Scan
// Disk page and the leave question have their own headers, included here).
// Each carries the form objects the main window shows, hides and fills;
// what they cannot do yet they say in a sentence ("not available yet")
// instead of pretending.
#pragma once

#include "drive_monitor/mainwindow/ScanDisk.h"
#include "drive_monitor/mainwindow/ScanSwitchClass.h"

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
    // The page's message window (top level, hidden until a message); the
    // main window's closing rules fill it while a clone runs.
    InfoDialogClass *InfoDlg = nullptr;

signals:
    void CloningProcesFailed();
    void DiskCloneFinished();
    void OnCloneFinish();
    void ComboboxIndexChange(int index);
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
    QPushButton *StartButton;
    QPushButton *CancelButton;
};
