// The photo repair program's main window: a frameless dialog with two
// stacked pages, the photo list (frame) and the repair results with their
// preview (frame2). It lays itself out from its language's table times the
// program's scale, is dragged by its title strip, ignores Escape, and on
// closing asks first, then empties the repair work folder.
#pragma once

#include "photo_repair/ui/MainWindowForm.h"
#include "ui/repair_kit/LayoutTable.h"
#include "ui/repair_kit/TitleStripDrag.h"

#include <QDialog>

#include <memory>

class CloseApplicationDlg;
class MyTreeWidget;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidgetItem;

class BrowseRepairDlg : public QDialog, public Ui::Q_Dialog
{
    Q_OBJECT
public:
    explicit BrowseRepairDlg(QWidget *parent = nullptr);
    ~BrowseRepairDlg() override;

    // Places the window 25 pixels above the centre of the desktop.
    void CentreOnDesktop();
    // The unscaled rectangles in force (the last language's fill).
    const LayoutTable &Layout() const { return m_layout; }
    // The title strip: 850 x 30 times the scale at the top-left corner.
    bool IsOnTitleBar(const QPoint &local) const { return m_drag.OnTitleStrip(local); }
    // Fills the table for the active language and applies it times the scale.
    void SetLanguageGeometry();
    // The pictures of the scale's set on the buttons, check boxes and
    // picture labels, and the progress bar's look.
    void ApplyDpiStyleSheets();
    // The big Add-files button's pictures, by scale and language.
    void SetAddFileButtonImages();

    MyTreeWidget *PhotoList() const { return m_photoList; }
    MyTreeWidget *ResultList() const { return m_resultList; }
    QPushButton *AddFilesOverlayBtn() const { return m_addFilesOverlay; }
    QPushButton *MoreToolsBtn() const { return m_moreTools; }
    CloseApplicationDlg *ExitQuestion() const { return m_exitQuestion; }

public slots:
    void MinimiseWin();
    void CloseProcess();
    void DisplaySavedItems();
    // The roads whose work is not built yet: a sentence saying so.
    void NotAvailableYet();
    // A click on a page's menu button (already toggled by it) folds or
    // unfolds the rest of that page's tool bar in 22 steps of 15 ms.
    void OnMenuProduct();
    void OnSecondMenuProduct();
    // One step of the first or the second page's animation.
    void OnToolBarTimerSlot();
    void OnToolBarTimerSlot2();

signals:
    void displayItem();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void InitButtonsAndState();
    void ConnectSignals();
    void Init();
    // Empties and removes the repair work folder after a confirmed exit.
    void RemoveWorkFolder();
    // Starts a page's tool-bar animation on a new timer, replacing the one
    // running (one timer serves both pages).
    void StartToolBarAnimation(void (BrowseRepairDlg::*step)());
    // Shows or hides, by the page's menu button, the tool-bar item of the
    // step the progress has reached.
    void ToolBarStep(int page);

    LayoutTable m_layout;
    TitleStripDrag m_drag;
    MyTreeWidget *m_photoList = nullptr;
    MyTreeWidget *m_resultList = nullptr;
    QPushButton *m_addFilesOverlay = nullptr;
    QPushButton *m_moreTools = nullptr;
    QMenu *m_moreToolsMenu = nullptr;
    QPushButton *m_hiddenButton = nullptr;
    CloseApplicationDlg *m_exitQuestion = nullptr;
    // Each page's language button, once the language menus exist.
    QPushButton *m_languageBtn[2] = {nullptr, nullptr};
    std::unique_ptr<QTimer> m_toolBarTimer;
    float m_toolBarProgress = 0.0f;

public:
    QTimer *ToolBarTimer() const { return m_toolBarTimer.get(); }
    float ToolBarProgress() const { return m_toolBarProgress; }
};

// The window's table for a language (0 English, 1 to 10 DE, FR, IT, ES,
// JA, CN, KO, DU, BR, HI), unscaled.
LayoutTable MainWindowLayout(int language);
