#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

ScanResultPageWdgt::ScanResultPageWdgt(QWidget *parent) : QWidget(parent)
{
    gApp.ScanResultPageSelf = this;
    m_pRecoverAction = new QAction(tr("&Recover..."), this);
    m_pRecoverAction->setFont(QFont(QStringLiteral("Roboto"), 11));
    connect(m_pRecoverAction, &QAction::triggered, this, &ScanResultPageWdgt::OnRecoverFilesOnRightClick);
}

ScanResultPageWdgt::~ScanResultPageWdgt()
{
    if (gApp.ScanResultPageSelf == this)
        gApp.ScanResultPageSelf = nullptr;
    if (gApp.ScanResultPage == this)
        gApp.ScanResultPage = nullptr;
}

// The views' Space handlers, the tags and the recover road come with the
// page's lists and the recover flow.
void ScanResultPageWdgt::OnLeftTreeKeyPressed() {}

void ScanResultPageWdgt::OnRightTreeKeyPressed() {}

void ScanResultPageWdgt::OnListKeyPressed() {}

QMenu *ScanResultPageWdgt::BuildTagMenu()
{
    if (!m_pTagMenu)
        m_pTagMenu = new QMenu(tr("Tag/bookmark"), this);
    return m_pTagMenu;
}

QAction *ScanResultPageWdgt::RecoverAction()
{
    return m_pRecoverAction;
}

void ScanResultPageWdgt::OnRecoverFilesOnRightClick()
{
    qDebug() << "Recovering the selected rows: not available yet";
}

// The page's own close question (stop the scan, keep its information)
// arrives with the scan's close handling; until then the program stays.
void ScanResultPageWdgt::ConfirmClose() {}
