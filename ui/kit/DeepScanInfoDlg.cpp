#include "ui/kit/DeepScanInfoDlg.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(440, 190),
         {{"m_pBackgroundFrame", QRect(0, 0, 440, 190), false},
          {"m_pTitleLabel", QRect(0, 0, 440, 30), false},
          {"PixmapLabel", QRect(15, 52, 70, 70), true},
          {"label", QRect(95, 36, 330, 110), false},
          {"YesButton", QRect(225, 156, 95, 20), false},
          {"NoButton", QRect(330, 156, 95, 20), true}}},
    };
    return table;
}

} // namespace

DeepScanInfoDlg::DeepScanInfoDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::ScaledDialog, "DeepScanDlg", parent)
{
    PixmapLabel = AddLabel(m_pBackgroundFrame, "PixmapLabel");
    PixmapLabel->setAlignment(Qt::AlignCenter);
    label = AddLabel(m_pBackgroundFrame, "label");
    label->setFont(QFont(QStringLiteral("Roboto"), 10));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    YesButton = AddButton(m_pBackgroundFrame, "YesButton", true);
    NoButton = AddButton(m_pBackgroundFrame, "NoButton", true);
    RetranslateForm();
    connect(YesButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(NoButton, &QPushButton::clicked, this, &QDialog::accept);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    YesButton->setStyleSheet(ActionButtonStyle());
    NoButton->setStyleSheet(BackButtonStyle());
    SetThemePicture(PixmapLabel, QStringLiteral("img_Question.png"));
    SetWindowTextColor(label, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId, VibrantResultDialogBackground);
    SetTranslucent({PixmapLabel, label, m_pTitleLabel});
    FinishFrame();
}

void DeepScanInfoDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void DeepScanInfoDlg::RetranslateForm()
{
    const char *context = "DeepScanDlg";
    label->setText(QCoreApplication::translate(
        context, "<html><head/><body><p>'Deep Scan' needs to be run to list deleted data. This step will clear the "
                 "already displayed scan results.</p><p>Do you want to run 'Deep Scan' to list deleted "
                 "data?</p></body></html>"));
    YesButton->setText(QCoreApplication::translate(context, "Yes"));
    NoButton->setText(QCoreApplication::translate(context, "No"));
}

QString DeepScanInfoDlg::TitleAfterLanguageChange() const
{
    return tr("Deep Scan");
}
