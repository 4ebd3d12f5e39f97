// The scan result page. This form carries what the themes and the result
// views ask of it: its place as GlobalApp::ScanResultPage, the views' Space
// handlers, the "Tag/bookmark" menu and the recover action of the
// right-click menus.
#pragma once

#include "ui/kit/ResultPageServices.h"

#include <QWidget>

class QAction;
class QMenu;

class ScanResultPageWdgt : public QWidget, public ResultPageServices
{
    Q_OBJECT
public:
    explicit ScanResultPageWdgt(QWidget *parent = nullptr);
    ~ScanResultPageWdgt() override;

    void OnLeftTreeKeyPressed() override;
    void OnRightTreeKeyPressed() override;
    void OnListKeyPressed() override;
    QMenu *BuildTagMenu() override;
    QAction *RecoverAction() override;
    // Asked by the main window when the program is closed over the page;
    // the page ends the program itself when the user agrees.
    void ConfirmClose();

public slots:
    // Starts the recover road for the selected rows.
    virtual void OnRecoverFilesOnRightClick();

private:
    QAction *m_pRecoverAction = nullptr;
    QMenu *m_pTagMenu = nullptr;
};
