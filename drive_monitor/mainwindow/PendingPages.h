// The main window's pages and windows whose engines are not built yet: the
// settings window (the Scan Disk and Clone Disk pages and their questions
// have their own headers; the Scan Disk ones are included here). It carries the
// form objects the main window shows, hides and fills; what it cannot do
// yet it says in a sentence ("not available yet") instead of pretending.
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

