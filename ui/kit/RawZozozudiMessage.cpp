#include "ui/kit/RawZozozudiMessage.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {LangEN | LangJA | LangCN | LangKO,
         QSize(540, 240),
         {{"m_pBackgroundFrame", QRect(0, 0, 540, 240), false},
          {"m_pTitleLabel", QRect(0, 0, 540, 30), false},
          {"PixmapLabel", QRect(20, 50, 72, 72), true},
          {"label", QRect(96, 40, 420, 151), false},
          {"CancelButton", QRect(270, 200, 110, 20), false},
          {"ProceedButton", QRect(393, 200, 110, 20), false}}},
        // The title strip stays 540 wide in the wider dialog.
        {LangDE | LangFR | LangIT | LangES | LangBR | LangDU | LangHI,
         QSize(550, 260),
         {{"m_pBackgroundFrame", QRect(0, 0, 550, 260), false},
          {"m_pTitleLabel", QRect(0, 0, 540, 30), false},
          {"PixmapLabel", QRect(20, 50, 72, 72), true},
          {"label", QRect(96, 40, 430, 171), false},
          {"CancelButton", QRect(290, 220, 110, 20), false},
          {"ProceedButton", QRect(413, 220, 110, 20), false}}},
    };
    return table;
}

} // namespace

RawZozozudiMessage::RawZozozudiMessage(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "RawZozozudiMessageDlg", parent)
{
    PixmapLabel = AddLabel(m_pBackgroundFrame, "PixmapLabel");
    label = AddLabel(m_pBackgroundFrame, "label");
    label->setFont(QFont(QStringLiteral("Roboto"), 10));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    CancelButton = AddButton(m_pBackgroundFrame, "CancelButton", true);
    ProceedButton = AddButton(m_pBackgroundFrame, "ProceedButton", true);
    CancelButton->setFocusPolicy(Qt::NoFocus);
    ProceedButton->setFocusPolicy(Qt::NoFocus);
    RetranslateForm();
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ProceedButton, &QPushButton::clicked, this, &QDialog::accept);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    ProceedButton->setStyleSheet(ActionButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
    SetThemePicture(PixmapLabel, QStringLiteral("img_Information.png"));
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    MoveAboveScreenCentre();
    SetTranslucent({PixmapLabel, label, m_pTitleLabel});
    SetWindowTextColor(PixmapLabel, ContentTextColor());
    SetWindowTextColor(label, ContentTextColor());
    FinishFrame();
}

void RawZozozudiMessage::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void RawZozozudiMessage::RetranslateForm()
{
    const char *context = "RawZozozudiMessageDlg";
    label->setText(QCoreApplication::translate(
        context, "<html><head/><body><p>In this case, selected physical disk will be scanned using the file "
                 "signatures.</p><p>Scan results will show file names as a combination of alphanumeric characters "
                 "in place of original names.</p><p>This option is useful when no other recovery option is "
                 "successful. It is highly recommended to scan \u2018Connected Drives\u2019 before scanning a "
                 "physical disk.</p></body></html>"));
    CancelButton->setText(QCoreApplication::translate(context, "Cancel"));
    ProceedButton->setText(QCoreApplication::translate(context, "Proceed"));
}

QString RawZozozudiMessage::TitleAfterLanguageChange() const
{
    return tr("Confirm Physical Disk Scan");
}
