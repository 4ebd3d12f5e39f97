#include "lab/LabServiceDlg.h"

#include "ui/kit/KitStyles.h"

#include <QCoreApplication>

namespace {

constexpr const char *kForm = "LabServiceDlg";

struct ServiceRow
{
    LanguageSet languages;
    int pictureY, msgY, msgHeight, serviceY, serviceHeight, buttonY, goWidth, cancelX;
};

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = [] {
        QVector<GeometryRow> rows;
        for (const ServiceRow &r : std::initializer_list<ServiceRow>{
                 {LangEN, 30, 46, 77, 125, 60, 194, 145, 376},
                 {LangDE, 30, 46, 92, 140, 70, 204, 170, 400},
                 {LangFR, 30, 36, 92, 140, 65, 200, 230, 460},
                 {LangIT, 30, 46, 77, 127, 52, 194, 185, 416},
                 {LangES, 30, 32, 90, 127, 50, 194, 170, 400},
                 {LangJA, 30, 46, 77, 127, 52, 194, 145, 376},
                 {LangCN, 30, 46, 77, 127, 47, 194, 145, 376},
                 {LangKO, 30, 38, 90, 127, 52, 194, 243, 478},
                 {LangDU, 30, 46, 77, 127, 50, 194, 145, 376},
                 {LangBR, 40, 30, 100, 127, 70, 194, 210, 440},
                 {LangHI, 30, 46, 77, 127, 60, 194, 145, 376},
             })
            rows.append({r.languages,
                         QSize(604, 259),
                         {{"m_pBackgroundFrame", QRect(0, 0, 604, 259), true},
                          {"PixmapLabel", QRect(8, r.pictureY, 211, 217), true},
                          {"label_Msg", QRect(220, r.msgY, 365, r.msgHeight), true},
                          {"ServiceCountryLabel", QRect(220, r.serviceY, 365, r.serviceHeight), true},
                          {"GoToLabButton", QRect(220, r.buttonY, r.goWidth, 26), true},
                          {"CancelButton", QRect(r.cancelX, r.buttonY, 75, 26), true},
                          {"m_pTitleLabel", QRect(0, 0, 602, 30), false}}});
        return rows;
    }();
    return table;
}

} // namespace

LabServiceDlg::LabServiceDlg(int pageId, QWidget *parent)
    : LabDialog(pageId, kForm, "LabTitle", Geometry(), parent)
{
    m_pBackgroundFrame->setFont(QFont(QStringLiteral("Helvetica Neue")));
    PixmapLabel = AddLabPicture("PixmapLabel");
    label_Msg = AddTextLabel("label_Msg", 10, false, Qt::AlignLeft | Qt::AlignVCenter);
    ServiceCountryLabel = AddTextLabel("ServiceCountryLabel", 10, true, Qt::AlignLeft | Qt::AlignTop);
    GoToLabButton = AddButton(m_pBackgroundFrame, "GoToLabButton", false);
    CancelButton = AddButton(m_pBackgroundFrame, "CancelButton", false);
    for (QPushButton *button : {GoToLabButton, CancelButton})
        button->setAutoDefault(false);
    RetranslateForm();
    connect(CancelButton, &QPushButton::clicked, this, [this](bool) { accept(); });
    connect(GoToLabButton, &QPushButton::clicked, this, &LabServiceDlg::GoToLabServices);
    setAttribute(Qt::WA_MouseTracking);

    GoToLabButton->setStyleSheet(ActionButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
    ApplyThemeTextColor();
    FinishLabFrame(true);
    SetTranslucent({PixmapLabel, ServiceCountryLabel, label_Msg, m_pTitleLabel});
}

void LabServiceDlg::ApplyThemeTextColor()
{
    for (QLabel *label : {ServiceCountryLabel, label_Msg})
        SetWindowTextColor(label, ContentTextColor());
}

void LabServiceDlg::RetranslateForm()
{
    label_Msg->setText(QCoreApplication::translate(
        kForm, "Our software can recover your data in most cases. However, sometimes the software cannot function "
               "properly due to hardware failure. Or, you might prefer an expert to recover your data."));
    GoToLabButton->setText(QCoreApplication::translate(kForm, "Go to Lab Services"));
    CancelButton->setText(QCoreApplication::translate(kForm, "Cancel"));
    ServiceCountryLabel->setText(ServiceText(QStringLiteral("LabServiceText"), QStringLiteral("LabServiceCall"),
                                             QCoreApplication::translate(kForm, "In these cases, we recommend "
                                                                                "Vorlith Lab Services."),
                                             QCoreApplication::translate(kForm, "Call Us: ")));
}

void LabServiceDlg::GoToLabServices()
{
    OpenLabLink(QStringLiteral("LabServiceLink"));
}
