#include "lab/LabConsultDlg.h"

#include "core/GlobalApp.h"
#include "core/LanguageValues.h"
#include "core/window/MainWindowLink.h"
#include "core/window/MainWindowPage.h"
#include "core/window/WindowHelpers.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"
#include "ui/kit/KitStyles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The rows of both offers differ only in these values.
struct OfferRow
{
    LanguageSet languages;
    int textHeight, boxY, boxWidth, learnY, learnWidth, closeX, closeY;
};

QVector<GeometryRow> OfferGeometry(std::initializer_list<OfferRow> rows)
{
    QVector<GeometryRow> table;
    for (const OfferRow &r : rows)
        table.append({r.languages,
                      QSize(604, 259),
                      {{"m_pBackgroundFrame", QRect(0, 0, 604, 259), true},
                       {"PixmapLabel", QRect(8, 30, 211, 217), true},
                       {"textEdit", QRect(217, 30, 370, r.textHeight), true},
                       {"checkBox", QRect(220, r.boxY, r.boxWidth, 21), true},
                       {"LearnMoreButton", QRect(220, r.learnY, r.learnWidth, 26), true},
                       {"CloseButton", QRect(r.closeX, r.closeY, 81, 26), true},
                       {"m_pTitleLabel", QRect(0, 0, 625, 30), false}}});
    return table;
}

const QVector<GeometryRow> &ConsultGeometry()
{
    static const QVector<GeometryRow> table = OfferGeometry({
        {LangEN | LangBR | LangDU, 132, 165, 367, 202, 131, 362, 202},
        {LangDE, 154, 165, 367, 202, 150, 381, 202},
        {LangHI, 146, 185, 367, 220, 150, 381, 220},
        {LangFR, 150, 174, 401, 205, 131, 362, 205},
        {LangIT, 155, 170, 367, 202, 131, 362, 202},
        {LangES, 152, 172, 370, 206, 131, 362, 206},
        {LangJA | LangCN | LangKO, 120, 165, 367, 202, 131, 362, 202},
    });
    return table;
}

const QVector<GeometryRow> &DataGeometry()
{
    static const QVector<GeometryRow> table = OfferGeometry({
        {LangEN | LangBR | LangDU | LangHI, 132, 165, 367, 202, 131, 362, 202},
        {LangDE, 154, 165, 367, 202, 150, 381, 202},
        {LangFR, 150, 174, 401, 205, 131, 362, 205},
        {LangIT, 155, 170, 367, 202, 131, 362, 202},
        {LangES, 152, 172, 370, 206, 131, 362, 206},
        {LangJA | LangCN | LangKO, 120, 165, 367, 202, 131, 362, 202},
    });
    return table;
}

} // namespace

LabOfferDialog::LabOfferDialog(int pageId, const char *formName, const QVector<GeometryRow> &geometry,
                               bool fixedLook, QWidget *parent)
    : LabDialog(pageId, formName, "LabTitle", geometry, parent), m_form(formName)
{
    m_pBackgroundFrame->setFont(QFont(QStringLiteral("Helvetica Neue")));
    PixmapLabel = AddLabPicture("PixmapLabel");
    textEdit = AddMessageArea(m_pBackgroundFrame, 10);
    textEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    checkBox = new QCheckBox(m_pBackgroundFrame);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setFont(QFont(QStringLiteral("Roboto"), 10));
    LearnMoreButton = AddButton(m_pBackgroundFrame, "LearnMoreButton", true);
    CloseButton = AddButton(m_pBackgroundFrame, "CloseButton", true);
    for (QPushButton *button : {LearnMoreButton, CloseButton})
        button->setAutoDefault(false);
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, [this](bool) { accept(); });
    connect(LearnMoreButton, &QPushButton::clicked, this, &LabOfferDialog::OnLearnMore);

    LearnMoreButton->setStyleSheet(ActionButtonStyle());
    CloseButton->setStyleSheet(BackButtonStyle());
    checkBox->setStyleSheet(CheckBoxStyle());
    textEdit->setStyleSheet(TextAreaStyle(fixedLook ? int(PageScanResult) : pageId));
    FinishLabFrame(!fixedLook, fixedLook ? int(VibrantResultDialogBackground) : 0);
    SetTranslucent({PixmapLabel, m_pTitleLabel});
}

void LabOfferDialog::RetranslateForm()
{
    checkBox->setText(QCoreApplication::translate(m_form, "Do not show this message again"));
    LearnMoreButton->setText(QCoreApplication::translate(m_form, "Learn More"));
    CloseButton->setText(QCoreApplication::translate(m_form, "Close"));
}

void LabOfferDialog::OnLearnMore()
{
    OpenLabLink(QStringLiteral("LabConsultationLink"));
}

LabConsultDlg::LabConsultDlg(int pageId, QWidget *parent)
    : LabOfferDialog(pageId, "LabConsultMsg", ConsultGeometry(), false, parent)
{
}

LabConsultDlgForData::LabConsultDlgForData(int pageId, QWidget *parent)
    : LabOfferDialog(pageId, "LabConsultForDataMsg", DataGeometry(), true, parent)
{
}

bool RunLabConsultationOffer(QWidget *parent, const QRect &area, int points)
{
    gApp.DialogParent = MainWindowWidget();
    auto *offer = new LabConsultDlg(gApp.GetCurrentPageId(), parent);
    CenterWidgetOnRect(offer, area);

    QTextEdit *text = offer->textEdit;
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::Start);
    text->clear();
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), points));
    cursor.setCharFormat(format);
    cursor.insertBlock();
    cursor.insertText(QCoreApplication::translate("MainWindow", "We also offer in-lab data recovery services where we "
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

    if (offer->exec() != QDialog::Accepted)
        return false;
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    if (key) {
        key->SetValue(QStringLiteral("LabConsultation"), !offer->checkBox->isChecked());
        key->Sync();
    }
    return offer->CloseButton->isChecked();
}
