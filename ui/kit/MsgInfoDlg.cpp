#include "ui/kit/MsgInfoDlg.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>

namespace {

GeometryRow Row(LanguageSet languages, QRect hint)
{
    return {languages,
            QSize(558, 241),
            {{"m_pBackgroundFrame", QRect(0, 0, 558, 241), false},
             {"m_pTitleLabel", QRect(0, 0, 558, 30), false},
             {"ImageLabel", QRect(35, 40, 58, 58), false},
             {"ScanCompleteLabel", QRect(108, 42, 437, 32), false},
             {"DataFoundLabel", QRect(108, 82, 438, 44), false},
             {"BulbLabel", QRect(48, 138, 36, 36), false},
             {"DeepScanInfoLabel", hint, false},
             {"CloseButton", QRect(468, 194, 80, 25), false}}};
}

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        Row(LangEN | LangDE | LangIT | LangES | LangJA | LangCN | LangKO, QRect(90, 142, 456, 37)),
        Row(LangFR | LangBR | LangDU | LangHI, QRect(90, 130, 456, 57)),
    };
    return table;
}

} // namespace

MsgInfoDlg::MsgInfoDlg(int pageId, QWidget *parent) : KitDialog(pageId, DragArea::ScaledDialog, "MsgDlg", parent)
{
    m_followsLanguage = false;
    ImageLabel = AddLabel(m_pBackgroundFrame, "ImageLabel");
    ScanCompleteLabel = AddLabel(m_pBackgroundFrame, "ScanCompleteLabel");
    ScanCompleteLabel->setFont(QFont(QStringLiteral("Roboto"), 14));
    DataFoundLabel = AddLabel(m_pBackgroundFrame, "DataFoundLabel");
    DataFoundLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    DataFoundLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DataFoundLabel->setWordWrap(true);
    BulbLabel = AddLabel(m_pBackgroundFrame, "BulbLabel");
    DeepScanInfoLabel = AddLabel(m_pBackgroundFrame, "DeepScanInfoLabel");
    DeepScanInfoLabel->setFont(QFont(QStringLiteral("Roboto"), 10, QFont::Normal, true));
    DeepScanInfoLabel->setWordWrap(true);
    CloseButton = AddButton(m_pBackgroundFrame, "CloseButton", false);
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    const std::initializer_list<QWidget *> labels = {BulbLabel,  DataFoundLabel,    DeepScanInfoLabel,
                                                     ImageLabel, ScanCompleteLabel, m_pTitleLabel};
    SetTranslucent(labels);
    ApplyLanguageGeometry();
    SetTranslucent(labels);
    SetWindowKind(WindowKind::TopLevel);
    CloseButton->setStyleSheet(ActionButtonStyle());
    CloseButton->setFocusPolicy(Qt::NoFocus);
    // The title label grows with the scale here.
    SetupTitleBar(tr("Scan Completed"), Scaled(30));
    for (QLabel *label : {BulbLabel, DataFoundLabel, DeepScanInfoLabel, ImageLabel, ScanCompleteLabel})
        SetWindowTextColor(label, TitleTextColor());
    SetBackground(m_pageId, VibrantResultDialogBackground);
    SetThemePicture(ImageLabel, QStringLiteral("img_ScanDone.png"));
    SetThemePicture(BulbLabel, QStringLiteral("img_Bulb.png"));
    FinishFrame();
}

void MsgInfoDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void MsgInfoDlg::RetranslateForm()
{
    CloseButton->setText(QCoreApplication::translate("MsgDlg", "OK"));
    ScanCompleteLabel->setText(QCoreApplication::translate("MsgDlg", "Scanning Completed Successfully!"));
}
