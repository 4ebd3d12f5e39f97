#include "lab/LabConsultDlgForBadSectorData.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

const QVector<GeometryRow> &BadSectorGeometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages, QSize(465, 203),
         {{"m_pBackgroundFrame", QRect(0, 0, 465, 203), false},
          {"frame", QRect(0, 166, 465, 32), false},
          {"m_pTitleLabel", QRect(0, 0, 465, 30), false},
          {"PixmapLabel", QRect(18, 46, 64, 64), true},
          {"TopDescLabel", QRect(96, 36, 360, 120), false},
          {"ContinueScanBtn", QRect(0, 0, 115, 20), true},
          {"AbortScanBtn", QRect(0, 0, 115, 20), true}}},
    };
    return table;
}

} // namespace

LabConsultDlgForBadSectorData::LabConsultDlgForBadSectorData(int pageId, int *answer, QWidget *parent)
    : ContinueOrAbortDialog(pageId, "LabConsultDlgForBadSectorData", answer, parent)
{
    ContinueScanBtn = AddButton(frame, "ContinueScanBtn", true);
    AbortScanBtn = AddButton(frame, "AbortScanBtn", true);
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    FinishQuestion(ContinueScanBtn, AbortScanBtn,
                   QCoreApplication::translate("LabConsultDlgForBadSectorData", "Bad Sectors Found"));
}

void LabConsultDlgForBadSectorData::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(BadSectorGeometry()));
}

void LabConsultDlgForBadSectorData::RetranslateForm()
{
    ContinueScanBtn->setText(QCoreApplication::translate("LabConsultDlgForBadSectorData", "Continue Scan"));
    AbortScanBtn->setText(QCoreApplication::translate("LabConsultDlgForBadSectorData", "Abort Scan"));
    TopDescLabel->setText(QCoreApplication::translate(
        "LabConsultDlgForBadSectorData",
        "<html><head/><body><p>Too many sectors of the drive could not be read.</p><p>The drive may be failing. "
        "You may continue the scan, or abort it and have the drive looked at by a data recovery "
        "laboratory.</p></body></html>"));
}
