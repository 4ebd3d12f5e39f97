#include "ui/kit/ExtendedSmallMessageDlg.h"

#include "ui/kit/MessageDlgFrame.h"

#include <QLabel>

ExtendedSmallMessageDlg::ExtendedSmallMessageDlg(int pageId, int iconKind, QWidget *parent) : QDialog(parent)
{
    Q_UNUSED(iconKind);
    setObjectName(QStringLiteral("ExtendedSmallMsg"));
    m_pTitleLabel = BuildMessageDlgFrame(this, pageId, 420, 200,
                                         {QStringLiteral("ViewDetailsButton"), QStringLiteral("OkButton")});
}

void ExtendedSmallMessageDlg::SetTitle(const QString &title)
{
    m_title = title;
    m_pTitleLabel->setText(title);
}
