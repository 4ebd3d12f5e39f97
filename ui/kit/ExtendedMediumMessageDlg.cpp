#include "ui/kit/ExtendedMediumMessageDlg.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>

namespace {

GeometryRow Row(LanguageSet languages, QSize dialog, QRect strip, QRect text)
{
    return {languages,
            dialog,
            {{"m_pBackgroundFrame", QRect(QPoint(0, 0), dialog), true},
             {"m_pTitleLabel", QRect(0, 0, dialog.width(), 30), true},
             {"PixmapLabel", QRect(18, 50, 64, 64), true},
             {"frame", strip, true},
             {"textEdit", text, true},
             {"OkButton", QRect(0, 0, 103, 20), true}}};
}

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        Row(LangEN | LangJA | LangCN | LangKO | LangDU | LangBR | LangHI, QSize(470, 203), QRect(5, 163, 470, 40),
            QRect(90, 36, 365, 125)),
        Row(LangDE | LangFR | LangIT | LangES, QSize(480, 220), QRect(5, 179, 475, 40), QRect(90, 36, 379, 136)),
    };
    return table;
}

} // namespace

ExtendedMediumMessageDlg::ExtendedMediumMessageDlg(int pageId, int iconKind, QWidget *parent)
    : KitMessageDialog(pageId, "ExtendedMediumMsg", 13, parent)
{
    OkButton = AddButton(frame, "OkButton", true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    RetranslateForm();
    OkButton->setStyleSheet(ActionButtonStyle());
    auto *layout = new QGridLayout(frame);
    layout->setColumnStretch(0, 1);
    layout->addWidget(OkButton, 0, 1);
    layout->setColumnMinimumWidth(2, 10);
    layout->setColumnStretch(2, 0);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(5);
    FinishMessageDialog(iconKind);
}

void ExtendedMediumMessageDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void ExtendedMediumMessageDlg::RetranslateForm()
{
    OkButton->setText(QCoreApplication::translate("ExtendedMediumMsg", "OK"));
}
