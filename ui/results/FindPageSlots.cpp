// The top bar's find controls of the result page: the Find button gives way
// to the search box, the collapse button beside the box brings it back.
#include "ui/results/ScanResultPageWdgt.h"

#include "ui/kit/KitButtons.h"
#include "ui/results/CustomSearchWidget.h"

#include <QLabel>

void ScanResultPageWdgt::OnFindExpand()
{
    m_pFindSpacer->show();
    m_pFindButton->hide();
    m_pFindExpandButton->show();
    m_pSearchWidget->show();
}

// The resume position of the search stays; the next Find starts over.
void ScanResultPageWdgt::OnFindReduce()
{
    m_pFindSpacer->hide();
    m_pFindExpandButton->hide();
    m_pSearchWidget->hide();
    m_pFindButton->show();
    m_pSearchWidget->OnClearSearchBox();
    m_pSearchWidget->ApplyDefaultBoxStyle();
}
