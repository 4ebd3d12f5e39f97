#include "ui/kit/ExtendedMediumMessageDlg.h"

#include "ui/kit/MessageDlgFrame.h"

#include <QLabel>

ExtendedMediumMessageDlg::ExtendedMediumMessageDlg(int pageId, int iconKind, QWidget *parent) : QDialog(parent)
{
    Q_UNUSED(iconKind);
    setObjectName(QStringLiteral("ExtendedMediumMsg"));
    m_pTitleLabel = BuildMessageDlgFrame(this, pageId, 500, 260, {QStringLiteral("OkButton")});
}

void ExtendedMediumMessageDlg::SetTitle(const QString &title)
{
    m_title = title;
    m_pTitleLabel->setText(title);
}
