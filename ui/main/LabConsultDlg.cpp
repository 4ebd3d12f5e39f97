#include "ui/main/LabConsultDlg.h"

#include "core/GlobalApp.h"
#include "core/LanguageValues.h"
#include "core/window/WindowHelpers.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/LinkMessages.h"
#include "ui/main/MainWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTextCursor>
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

bool RunLabConsultationOffer(QWidget *parent, const QRect &area, int points)
{
    gApp.DialogParent = gApp.MainWnd;
    LabConsultDlg offer(gApp.GetCurrentPageId(), parent);
    offer.setAttribute(Qt::WA_DeleteOnClose, false);
    CenterWidgetOnRect(&offer, area);

    QTextEdit *text = offer.textEdit;
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::Start);
    text->clear();
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), points));
    cursor.setCharFormat(format);
    cursor.insertBlock();
    cursor.insertText(QCoreApplication::translate("MainWindow", "We also offer in-lab zaro roravuzo services where we "
                                                                "can recover up to 100% of your data in our Class 100 "
                                                                "Clean Room."),
                      format);
    cursor.insertBlock();
    cursor.insertBlock();
    // The messaging number only beside a consultation number.
    const QString phone = ReadProductKeyLanguageValue(QStringLiteral("LabConsultationNo"));
    if (!phone.isEmpty()) {
        cursor.insertText(QCoreApplication::translate("MainWindow", "For Free Consultation"), format);
        cursor.insertBlock();
        QString contact = QCoreApplication::translate("MainWindow", "Call Us: ") + phone;
        const QString messaging = ReadProductKeyLanguageValue(QStringLiteral("WhatsAppNo"));
        if (!messaging.isEmpty())
            contact += QStringLiteral("        ") + QCoreApplication::translate("MainWindow", "Whats App: ") + messaging;
        cursor.insertText(contact, format);
    }

    const int result = offer.exec();
    if (result != QDialog::Accepted)
        return false;
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    if (key) {
        key->SetValue(QStringLiteral("LabConsultation"), !offer.checkBox->isChecked());
        key->Sync();
    }
    return offer.CloseButton->isChecked();
}
