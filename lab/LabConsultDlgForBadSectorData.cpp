#include "lab/LabConsultDlgForBadSectorData.h"

#include "core/GlobalApp.h"
#include "core/LanguageValues.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QPixmap>

namespace {

constexpr const char *kForm = "LabConsultForBadSectorDataMsg";

// The caption left of "Continue Scan" is 8 pixels wider than the form's
// 129 and starts that much further left: Roboto draws it 131 pixels wide.
const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {LangEN | LangDU | LangBR | LangHI | LangJA | LangCN | LangKO,
         QSize(735, 257),
         {{"m_pBackgroundFrame", QRect(0, 0, 735, 257), true},
          {"m_pTitleLabel", QRect(0, 0, 625, 30), false},
          {"LabBigPixmapLabel", QRect(8, 30, 211, 217), true},
          {"TopDescLabel", QRect(222, 37, 487, 100), true},
          {"GoToLabButton", QRect(222, 145, 145, 29), true},
          {"OrLabel", QRect(373, 150, 17, 16), true},
          {"PhoneLabel", QRect(397, 150, 17, 20), true},
          {"PhoneNoLabel", QRect(418, 148, 157, 20), true},
          {"LineLabel", QRect(221, 186, 490, 1), true},
          {"RiskLabel", QRect(334, 205, 137, 16), true},
          {"ContinueBtn", QRect(480, 201, 111, 26), true},
          {"AbortBtn", QRect(599, 201, 111, 26), true}}},
        {LangDE,
         QSize(735, 267),
         {{"m_pBackgroundFrame", QRect(0, 0, 735, 267), true},
          {"m_pTitleLabel", QRect(0, 0, 625, 30), false},
          {"LabBigPixmapLabel", QRect(8, 30, 211, 217), true},
          {"TopDescLabel", QRect(222, 34, 487, 120), true},
          {"GoToLabButton", QRect(222, 160, 145, 29), true},
          {"OrLabel", QRect(373, 165, 32, 16), true},
          {"PhoneLabel", QRect(412, 165, 17, 20), true},
          {"PhoneNoLabel", QRect(428, 163, 157, 20), true},
          {"LineLabel", QRect(221, 201, 490, 1), true},
          {"RiskLabel", QRect(265, 218, 137, 16), true},
          {"ContinueBtn", QRect(402, 214, 150, 26), true},
          {"AbortBtn", QRect(561, 214, 155, 26), true}}},
        {LangFR | LangIT | LangES,
         QSize(735, 257),
         {{"m_pBackgroundFrame", QRect(0, 0, 735, 257), true},
          {"m_pTitleLabel", QRect(0, 0, 625, 30), false},
          {"LabBigPixmapLabel", QRect(8, 30, 211, 217), true},
          {"TopDescLabel", QRect(222, 32, 487, 126), true},
          {"GoToLabButton", QRect(222, 160, 220, 29), true},
          {"OrLabel", QRect(448, 164, 17, 16), true},
          {"PhoneLabel", QRect(472, 164, 17, 20), true},
          {"PhoneNoLabel", QRect(493, 162, 157, 20), true},
          {"LineLabel", QRect(221, 196, 490, 1), true},
          {"RiskLabel", QRect(285, 215, 150, 16), true},
          {"ContinueBtn", QRect(442, 211, 123, 26), true},
          {"AbortBtn", QRect(571, 211, 139, 26), true}}},
    };
    return table;
}

QString ServicesFolder()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Vibrant");
    case ThemeDark: return QStringLiteral("Dark");
    default: return QStringLiteral("Light");
    }
}

} // namespace

LabConsultDlgForBadSectorData::LabConsultDlgForBadSectorData(int pageId, int *answer, QWidget *parent)
    : LabDialog(pageId, kForm, "LabTitle", Geometry(), parent), m_answer(answer)
{
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    LabBigPixmapLabel = AddTextLabel("LabBigPixmapLabel", 10, false, Qt::AlignLeft | Qt::AlignVCenter);
    LabBigPixmapLabel->setWordWrap(false);
    TopDescLabel = AddTextLabel("TopDescLabel", 10, false, Qt::AlignLeft | Qt::AlignTop);
    GoToLabButton = AddButton(m_pBackgroundFrame, "GoToLabButton", false);
    GoToLabButton->setCursor(Qt::PointingHandCursor);
    OrLabel = AddTextLabel("OrLabel", 10, false, Qt::AlignLeft | Qt::AlignVCenter);
    PhoneLabel = AddLabel(m_pBackgroundFrame, "PhoneLabel");
    PhoneNoLabel = AddTextLabel("PhoneNoLabel", 10, true, Qt::AlignLeft | Qt::AlignVCenter);
    LineLabel = AddLabel(m_pBackgroundFrame, "LineLabel");
    LineLabel->setScaledContents(true);
    RiskLabel = AddTextLabel("RiskLabel", 10, false, Qt::AlignLeft | Qt::AlignVCenter);
    ContinueBtn = AddButton(m_pBackgroundFrame, "ContinueBtn", true);
    AbortBtn = AddButton(m_pBackgroundFrame, "AbortBtn", true);
    for (QLabel *label : {OrLabel, PhoneNoLabel, RiskLabel})
        label->setWordWrap(false);
    for (QPushButton *button : {GoToLabButton, ContinueBtn, AbortBtn})
        button->setAutoDefault(false);
    RetranslateForm();

    for (QLabel *label :
         {LabBigPixmapLabel, TopDescLabel, LineLabel, OrLabel, PhoneLabel, PhoneNoLabel, RiskLabel, m_pTitleLabel})
        SetWindowTextColor(label, ContentTextColor());
    GoToLabButton->setStyleSheet(ActionButtonStyle());
    ContinueBtn->setStyleSheet(BackButtonStyle());
    AbortBtn->setStyleSheet(BackButtonStyle());
    connect(ContinueBtn, &QPushButton::clicked, this, &LabConsultDlgForBadSectorData::onContinueScanBtnClick);
    connect(AbortBtn, &QPushButton::clicked, this, &LabConsultDlgForBadSectorData::onAbortImmediatlyBtnClick);
    connect(GoToLabButton, &QPushButton::clicked, this, &LabConsultDlgForBadSectorData::OnGotoLabButton);
    FinishLabFrame(true, VibrantResultDialogBackground);
    SetTranslucent(
        {LabBigPixmapLabel, TopDescLabel, LineLabel, OrLabel, PhoneLabel, PhoneNoLabel, RiskLabel, m_pTitleLabel});
}

void LabConsultDlgForBadSectorData::RetranslateForm()
{
    TopDescLabel->setText(QCoreApplication::translate(
        kForm, "<html><head/><body><p><span style=\" font-weight:600; color:#000000;\">Many Bad Sectors "
               "Detected.</span></p><p><span style=\" color:#ff0000;\">Warning: </span><span style=\" "
               "color:#000000;\">Your drive is responding at a slower rate indicating poor health. Further use of "
               "media may result in permanent damage. We recommend that you contact Salvorix laboratory service "
               "team for a free consultation.</span></p></body></html>"));
    GoToLabButton->setText(QCoreApplication::translate(kForm, "Go to lab Service"));
    RiskLabel->setText(QCoreApplication::translate(kForm, "I understand the Risk"));
    ContinueBtn->setText(QCoreApplication::translate(kForm, "Continue Scan"));
    AbortBtn->setText(QCoreApplication::translate(kForm, "Abort Scan"));
    ShowPhoneLine();
}

void LabConsultDlgForBadSectorData::ShowPhoneLine()
{
    const QString number = ReadProductKeyLanguageValue(QStringLiteral("CallUsNo"));
    if (number.isEmpty()) {
        OrLabel->clear();
        PhoneLabel->clear();
        PhoneNoLabel->clear();
        return;
    }
    PhoneNoLabel->setText(number);
    OrLabel->setText(tr("or"));
    PhoneLabel->setPixmap(
        QPixmap(QStringLiteral(":/images/Services/") + ServicesFolder() + QStringLiteral("/img_PhoneNo.png")));
}

void LabConsultDlgForBadSectorData::Answer(int value)
{
    if (m_answer)
        *m_answer = value;
    close();
}

void LabConsultDlgForBadSectorData::onContinueScanBtnClick()
{
    Answer(2);
}

void LabConsultDlgForBadSectorData::onAbortImmediatlyBtnClick()
{
    Answer(1);
}

void LabConsultDlgForBadSectorData::OnGotoLabButton()
{
    OpenLabLink(QStringLiteral("LabServiceLink"));
}
