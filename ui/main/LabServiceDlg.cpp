#include "ui/main/LabServiceDlg.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(460, 180),
         {{"m_pBackgroundFrame", QRect(0, 0, 460, 180), true},
          {"m_pTitleLabel", QRect(0, 0, 460, 30), false},
          {"MessageLabel", QRect(20, 45, 420, 80), false},
          {"CloseButton", QRect(355, 140, 95, 25), false}}},
    };
    return table;
}

} // namespace

LabServiceDlg::LabServiceDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::ScaledDialog, "LabServiceDlg", parent)
{
    setWindowModality(Qt::NonModal);
    MessageLabel = AddLabel(m_pBackgroundFrame, "MessageLabel");
    MessageLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    MessageLabel->setWordWrap(true);
    MessageLabel->setAlignment(Qt::AlignCenter);
    CloseButton = AddButton(m_pBackgroundFrame, "CloseButton", false);
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    SetTranslucent({MessageLabel});
    CloseButton->setStyleSheet(ActionButtonStyle());
    SetupTitleBar(QCoreApplication::translate("LabServiceDlg", "Vorlith Laboratory Services"));
    SetBackground(pageId);
    FinishFrame();
}

void LabServiceDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void LabServiceDlg::ApplyThemeTextColor()
{
    SetWindowTextColor(MessageLabel, ContentTextColor());
}

void LabServiceDlg::RetranslateForm()
{
    MessageLabel->setText(
        QCoreApplication::translate("LabServiceDlg", "The laboratory service offer is not available yet."));
    CloseButton->setText(QCoreApplication::translate("LabServiceDlg", "Close"));
}
