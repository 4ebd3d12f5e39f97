#include "ui/kit/ImageCreatedMessageDlg.h"

#include "core/window/MainWindowPage.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QTextEdit>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(410, 177),
         {{"m_pBackgroundFrame", QRect(0, 0, 410, 177), false},
          {"frame", QRect(1, 138, 409, 40), false},
          {"OkButton", QRect(312, 9, 80, 20), false},
          {"label", QRect(20, 44, 64, 64), false},
          {"textEdit", QRect(95, 36, 304, 100), false},
          {"m_pTitleLabel", QRect(0, 0, 410, 30), false}}},
    };
    return table;
}

} // namespace

ImageCreatedMessageDlg::ImageCreatedMessageDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "ImageCreatedMessageMsg", parent)
{
    label = AddLabel(m_pBackgroundFrame, "label");
    textEdit = AddMessageArea(m_pBackgroundFrame, 11);
    frame = new QFrame(m_pBackgroundFrame);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    OkButton = AddButton(frame, "OkButton", false);
    RetranslateForm();
    connect(OkButton, &QPushButton::clicked, this, &QWidget::close);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    OkButton->setStyleSheet(ActionButtonStyle());
    SetThemePicture(label, QStringLiteral("img_ScanDone.png"));
    SetupTitleBar(tr("Image Created"));
    SetBackground(m_pageId, VibrantImagingDialogBackground);
    // The image-creation page's text area, whatever page the dialog is over.
    textEdit->setStyleSheet(TextAreaStyle(PageImageCreation));
    SetTranslucent({label, frame});
    FinishFrame();
}

void ImageCreatedMessageDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void ImageCreatedMessageDlg::RetranslateForm()
{
    OkButton->setText(QCoreApplication::translate("ImageCreatedMessageMsg", "OK"));
}

bool ImageCreatedMessageDlg::event(QEvent *event)
{
    // Repainting on paint or update requests would repaint without end.
    if (event->type() != QEvent::Paint && event->type() != QEvent::UpdateRequest)
        update();
    return KitDialog::event(event);
}
