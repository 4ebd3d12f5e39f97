// The monitoring settings window (no parent, frameless, application-modal):
// temperature unit, alarm, warning and shutdown thresholds and the tray
// notifier, with the update, language and help buttons along its top. The
// main window fills it from the product key when it opens and stores it
// when OK is pressed.
#pragma once

#include <QList>
#include "drive_monitor/app/WindowDrag.h"

#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

class Settings : public QWidget
{
    Q_OBJECT

public:
    Settings();
    ~Settings() override;

    // The default (warning, shutdown) pair of the boot disk's kind: 50/60
    // on a hard disk, else 65/75; in Fahrenheit each ×9/5 (truncated) + 32.
    static QPair<int, int> DefaultThresholds(bool bootDiskIsHdd, bool fahrenheit);
    // The tool strip's picture set of a scale: 1, 1.25, 1.5 and more;
    // empty for any other scale.
    static QString ToolPictureFolder(float scale);
    // Celsius to Fahrenheit as the page and the notifier count it.
    static int ToFahrenheit(int celsius) { return celsius * 9 / 5 + 32; }

    QLabel *HeaderLabel;
    QLabel *GeneraLabel;
    QLabel *TempLabel;
    QLabel *logSizeLbl_2;
    QLabel *logSizeLbl_3;
    QLabel *logSizeLbl_4;
    QCheckBox *TrayChkBox;
    QCheckBox *WarningTemp;
    QComboBox *degreeComboBox;
    QSpinBox *WarningSpinBox;
    QSpinBox *ShutDownSpinBox;
    // The SMART event log's path (hidden; stored as LogSavePath).
    QLineEdit *PathlineEdit;
    QFrame *line;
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
    // Puts the update checker in place for this page's check and the main
    // window's start-up check (MainWindow::UpdateCheckerFactory): the
    // monitor's version file and values, the main program's installer.
    static void InstallUpdateChecker();

    // The eleven entries, checkable, the shown language marked, as the
    // menu of the Languages button.
    void CreateLanguageMenu();
    // Places the widgets at the current scale.
    void SetDpiGeometry();

public slots:
    void CloseWindow();
    void WarningTempStateChanged(int state);
    // °C resets both boxes to the Celsius defaults; °F converts the values
    // shown. The defaults become the boxes' minimums in the unit shown.
    void ChangeWarningTemperature();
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

protected:
    void changeEvent(QEvent *event) override;
    // Dragged by its top 26 pixels.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Retranslate();
    WindowDrag m_Drag{DragRule::FixedTopBand};
};
