#include "ui/main/LabServiceDlgForRAID.h"

#include "core/GlobalApp.h"
#include "core/LanguageValues.h"
#include "platform/LinkOpener.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/LinkMessages.h"

#include <QCoreApplication>
#include <QTextEdit>
#include <QUrl>

namespace {

constexpr const char *kForm = "LabServiceDlgForRAID";

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(520, 260),
         {{"m_pBackgroundFrame", QRect(0, 0, 520, 260), true},
          {"m_pTitleLabel", QRect(0, 0, 520, 30), false},
          {"textEdit", QRect(20, 40, 480, 130), false},
          {"CallLabel", QRect(20, 178, 480, 25), false},
          {"LearnMoreButton", QRect(310, 215, 95, 25), false},
          {"CloseButton", QRect(415, 215, 95, 25), false}}},
    };
    return table;
}

} // namespace

LabServiceDlgForRAID::LabServiceDlgForRAID(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, kForm, parent)
{
    textEdit = AddMessageArea(m_pBackgroundFrame, 10);
    CallLabel = AddLabel(m_pBackgroundFrame, "CallLabel");
    CallLabel->setFont(QFont(QStringLiteral("Roboto"), 10, QFont::Bold));
    CallLabel->setWordWrap(true);
    LearnMoreButton = AddButton(m_pBackgroundFrame, "LearnMoreButton", false);
    CloseButton = AddButton(m_pBackgroundFrame, "CloseButton", true);
    for (QPushButton *b : {LearnMoreButton, CloseButton})
        b->setAutoDefault(false);
    RetranslateForm();
    connect(LearnMoreButton, &QPushButton::clicked, this, &LabServiceDlgForRAID::OnLearnMore);
    connect(CloseButton, &QPushButton::clicked, this, [this](bool) { accept(); });

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    textEdit->setStyleSheet(TextAreaStyle(pageId));
    LearnMoreButton->setStyleSheet(BackButtonStyle());
    CloseButton->setStyleSheet(ActionButtonStyle());
    SetupTitleBar(TitleAfterLanguageChange());
    ApplyScopedFrameStyle();
    SetWindowTextColor(CallLabel, ContentTextColor());
}

void LabServiceDlgForRAID::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void LabServiceDlgForRAID::FillTexts()
{
    textEdit->setPlainText(ReadProductKeyLanguageValue(QStringLiteral("LabServiceTextForRAID")));
    CallLabel->setText(ReadProductKeyLanguageValue(QStringLiteral("LabServiceCallForRAID")));
}

void LabServiceDlgForRAID::RetranslateForm()
{
    LearnMoreButton->setText(QCoreApplication::translate(kForm, "Learn More"));
    CloseButton->setText(QCoreApplication::translate(kForm, "Close"));
    FillTexts();
}

QString LabServiceDlgForRAID::TitleAfterLanguageChange() const
{
    const QString title = ReadProductKeyLanguageValue(QStringLiteral("LabTitleForRAID"));
    return title.isEmpty() ? QCoreApplication::translate(kForm, "Lab Services") : title;
}

void LabServiceDlgForRAID::OnLearnMore()
{
    const QUrl link(ReadProductKeyLanguageValue(QStringLiteral("LabServiceLinkForRAID")), QUrl::StrictMode);
    if (platform::IsWebLink(link))
        OpenLinkOrSay(link, this);
}
