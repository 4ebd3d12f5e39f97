#include "ui/main/LabConsultDlg.h"

#include "core/LanguageValues.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/LinkMessages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTextEdit>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(520, 260),
         {{"m_pBackgroundFrame", QRect(0, 0, 520, 260), true},
          {"m_pTitleLabel", QRect(0, 0, 520, 30), false},
          {"textEdit", QRect(20, 40, 480, 150), false},
          {"checkBox", QRect(20, 215, 280, 25), false},
          {"LearnMoreButton", QRect(310, 215, 95, 25), false},
          {"CloseButton", QRect(415, 215, 95, 25), false}}},
    };
    return table;
}

} // namespace

LabConsultDlg::LabConsultDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::ScaledDialog, "LabConsultMsg", parent)
{
    textEdit = AddMessageArea(m_pBackgroundFrame, 10);
    checkBox = new QCheckBox(m_pBackgroundFrame);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setFont(QFont(QStringLiteral("Roboto"), 10));
    LearnMoreButton = AddButton(m_pBackgroundFrame, "LearnMoreButton", false);
    CloseButton = AddButton(m_pBackgroundFrame, "CloseButton", true);
    RetranslateForm();
    connect(LearnMoreButton, &QPushButton::clicked, this, &LabConsultDlg::OnLearnMore);
    connect(CloseButton, &QPushButton::clicked, this, [this](bool) { accept(); });

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    textEdit->setStyleSheet(TextAreaStyle(pageId));
    checkBox->setStyleSheet(CheckBoxStyle());
    LearnMoreButton->setStyleSheet(BackButtonStyle());
    CloseButton->setStyleSheet(ActionButtonStyle());
    SetupTitleBar(QCoreApplication::translate("LabConsultMsg", "Lab Consultation"));
    SetBackground(pageId);
    FinishFrame();
}

void LabConsultDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void LabConsultDlg::RetranslateForm()
{
    checkBox->setText(QCoreApplication::translate("LabConsultMsg", "Do not show this message again"));
    LearnMoreButton->setText(QCoreApplication::translate("LabConsultMsg", "Learn More"));
    CloseButton->setText(QCoreApplication::translate("LabConsultMsg", "Close"));
}

void LabConsultDlg::OnLearnMore()
{
    const QUrl link(ReadProductKeyLanguageValue(QStringLiteral("LabConsultationLink")), QUrl::StrictMode);
    if (platform::IsWebLink(link))
        OpenLinkOrSay(link, this);
}
