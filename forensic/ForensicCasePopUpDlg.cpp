#include "forensic/ForensicCasePopUpDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ForensicCasePopUpDlg::ForensicCasePopUpDlg(int pageId, QWidget *parent) : QDialog(parent), m_pageId(pageId)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    auto *notice = new QLabel(tr("Forensic cases are not available yet."), this);
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice);
    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
    // Its size is final before the caller centres it.
    adjustSize();
}

void ForensicCasePopUpDlg::OnCreateCaseClicked() {}
