#include "lab/LabServiceDlgForRAID.h"

#include "ui/kit/KitStyles.h"

#include <QCoreApplication>

namespace {

constexpr const char *kForm = "LabServiceDlgForRAID";

struct RaidRow
{
    LanguageSet languages;
    int width, descY, descHeight, serviceY, serviceHeight, goWidth, cancelX;
};

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = [] {
        QVector<GeometryRow> rows;
        for (const RaidRow &r : std::initializer_list<RaidRow>{
                 {LangEN | LangJA | LangCN | LangHI, 604, 46, 82, 132, 55, 145, 376},
                 {LangDE | LangDU, 624, 36, 90, 130, 64, 145, 376},
                 {LangES, 624, 36, 90, 130, 64, 275, 500},
                 {LangFR, 624, 36, 90, 130, 64, 230, 460},
                 {LangIT, 624, 36, 90, 130, 64, 185, 416},
                 {LangKO, 604, 46, 82, 132, 55, 243, 478},
                 {LangBR, 604, 36, 90, 130, 64, 210, 440},
             }) {
            const int textWidth = r.width == 624 ? 385 : 365;
            rows.append({r.languages,
                         QSize(r.width, 259),
                         {{"m_pBackgroundFrame", QRect(0, 0, r.width, 259), true},
                          {"PixmapLabel", QRect(8, 30, 211, 217), true},
                          {"TopDescLabel", QRect(220, r.descY, textWidth, r.descHeight), true},
                          {"ServiceCountryLabel", QRect(220, r.serviceY, textWidth, r.serviceHeight), true},
                          {"GoToLabButton", QRect(220, 204, r.goWidth, 26), true},
                          {"CancelButton", QRect(r.cancelX, 204, 75, 26), true},
                          {"m_pTitleLabel", QRect(0, 0, 604, 30), false}}});
        }
        return rows;
    }();
    return table;
}

} // namespace

LabServiceDlgForRAID::LabServiceDlgForRAID(int pageId, QWidget *parent)
    : LabDialog(pageId, kForm, "LabTitleForRAID", Geometry(), parent)
{
    m_pBackgroundFrame->setFrameShape(QFrame::Box);
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    PixmapLabel = AddLabPicture("PixmapLabel");
    TopDescLabel = AddTextLabel("TopDescLabel", 10, false, Qt::AlignLeft | Qt::AlignVCenter);
    ServiceCountryLabel = AddTextLabel("ServiceCountryLabel", 10, true, Qt::AlignLeft | Qt::AlignVCenter);
    GoToLabButton = AddButton(m_pBackgroundFrame, "GoToLabButton", false);
    CancelButton = AddButton(m_pBackgroundFrame, "CancelButton", false);
    for (QPushButton *button : {GoToLabButton, CancelButton})
        button->setAutoDefault(false);
    RetranslateForm();
    connect(CancelButton, &QPushButton::clicked, this, [this](bool) { accept(); });
    connect(GoToLabButton, &QPushButton::clicked, this, &LabServiceDlgForRAID::GoToLabServices);
    setAttribute(Qt::WA_MouseTracking);

    GoToLabButton->setStyleSheet(ActionButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
    for (QLabel *label : {ServiceCountryLabel, TopDescLabel, PixmapLabel})
        SetWindowTextColor(label, ContentTextColor());
    FinishLabFrame(false);
    SetTranslucent({PixmapLabel, ServiceCountryLabel, TopDescLabel, m_pTitleLabel});
}

void LabServiceDlgForRAID::RetranslateForm()
{
    TopDescLabel->setText(QCoreApplication::translate(
        kForm, "If your data cannot be recovered with our software due to internal damage to one or more drives, "
               "or if you prefer to seek professional help, you can trust our data recovery experts."));
    GoToLabButton->setText(QCoreApplication::translate(kForm, "Go to Lab Service"));
    CancelButton->setText(QCoreApplication::translate(kForm, "Cancel"));
    ServiceCountryLabel->setText(
        ServiceText(QStringLiteral("LabServiceTextForRAID"), QStringLiteral("LabServiceCallForRAID"),
                    QCoreApplication::translate(kForm, "Vorlith offers expert RAID data recovery services from its "
                                                       "own data recovery lab. Click below to find out more."),
                    QCoreApplication::translate(kForm, "Call Us: ")));
}

void LabServiceDlgForRAID::GoToLabServices()
{
    OpenLabLink(QStringLiteral("LabServiceLinkForRAID"));
}
