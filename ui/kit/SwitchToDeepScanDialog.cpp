/*
 * Builds a small notice without buttons: a picture label for the busy animation beside a wrapped
 * text. The constructor creates both labels, then places them by name from a table per language
 * and colours them. The animation is not started here; the start and stop methods both act on
 * ProgressLabel.
 */
#include "ui/kit/SwitchToDeepScanDialog.h"

#include "core/window/MainWindowPage.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

namespace {

GeometryRow Row(LanguageSet languages, QRect details)
{
    return {languages,
            QSize(410, 170),
            {{"m_pBackgroundFrame", QRect(0, 0, 410, 170), false},
             {"m_pTitleLabel", QRect(0, 0, 410, 30), false},
             {"ProgressLabel", QRect(40, 64, 36, 36), false},
             {"DetailsLabel", details, false}}};
}

const QVector<GeometryRow> &Geometry()
{
    // LangJA gets a taller text: 90 pixels instead of 81, so that it ends at y = 134 rather than
    // 125, still inside the height of 170. The mask gives the other languages the first row.
    static const QVector<GeometryRow> table = {
        Row(AllLanguages & ~LangJA, QRect(82, 44, 311, 81)),
        Row(LangJA, QRect(82, 44, 311, 90)),
    };
    return table;
}

} // namespace

// Shown over the scan result page: its border is that page's.
SwitchToDeepScanDialog::SwitchToDeepScanDialog(QWidget *parent)
    : KitDialog(PageScanResult, DragArea::Dialog, "SwitchToDeepScanDlg", parent)
{
    ProgressLabel = AddLabel(m_pBackgroundFrame, "ProgressLabel");
    // The picture is stretched to the label, 36 by 36 pixels by the table, whatever its own size.
    ProgressLabel->setScaledContents(true);
    DetailsLabel = AddLabel(m_pBackgroundFrame, "DetailsLabel");
    DetailsLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    DetailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DetailsLabel->setWordWrap(true);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    SetWindowTextColor(DetailsLabel, ContentTextColor());
    SetWindowTextColor(ProgressLabel, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId, VibrantResultDialogBackground);
    SetTranslucent({ProgressLabel, DetailsLabel, m_pTitleLabel});
    FinishFrame();
}

void SwitchToDeepScanDialog::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

QString SwitchToDeepScanDialog::TitleAfterLanguageChange() const
{
    return tr("Deep Scan");
}

void SwitchToDeepScanDialog::StartBusyAnimation()
{
    StartBusyMovie(ProgressLabel);
}

void SwitchToDeepScanDialog::StopBusyAnimation()
{
    StopBusyMovie(ProgressLabel);
}
