#include "ui/setup/SavedSourceChoiceDlg.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

namespace {

QString ChoiceText(const char *text)
{
    return QCoreApplication::translate("SavedSourceChoice", text);
}

const QVector<GeometryRow> &ChoiceGeometry()
{
    static const QSize dialog(560, 270);
    static const QVector<GeometryRow> table = {
        {LangEN | LangDE | LangFR | LangIT | LangES | LangJA | LangCN | LangKO | LangDU | LangBR | LangHI,
         dialog,
         {{"m_pBackgroundFrame", QRect(QPoint(0, 0), dialog), false},
          {"m_pTitleLabel", QRect(0, 0, dialog.width(), 30), false},
          {"PixmapLabel", QRect(18, 50, 64, 64), true},
          {"textEdit", QRect(90, 36, 455, 70), false},
          {"SourceList", QRect(90, 110, 455, 110), false},
          {"frame", QRect(0, 228, dialog.width(), 40), false},
          {"ResumeButton", QRect(0, 0, 103, 20), true},
          {"CancelButton", QRect(0, 0, 103, 20), true}}},
    };
    return table;
}

} // namespace

SavedSourceChoiceDlg::SavedSourceChoiceDlg(int pageId, const QStringList &disks, QWidget *parent)
    : KitMessageDialog(pageId, "SavedSourceChoice", 10, parent)
{
    SourceList = new QListWidget(m_pBackgroundFrame);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    SourceList->setFont(QFont(QStringLiteral("Roboto"), 10));
    SourceList->addItems(disks);
    SourceList->setCurrentRow(0);
    ResumeButton = AddButton(frame, "ResumeButton", false);
    CancelButton = AddButton(frame, "CancelButton", false);
    connect(ResumeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(SourceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *layout = new QGridLayout(frame);
    layout->setColumnStretch(0, 1);
    layout->addWidget(ResumeButton, 0, 1);
    layout->addWidget(CancelButton, 0, 2);
    layout->setColumnMinimumWidth(3, 10);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(20);
    RetranslateForm();
    ResumeButton->setStyleSheet(ActionButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
    FinishMessageDialog(MsgIconQuestion);
    SetTitle(ChoiceText("Choose the Disk"));
}

void SavedSourceChoiceDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(ChoiceGeometry()));
}

int SavedSourceChoiceDlg::ChosenRow() const
{
    return SourceList->currentRow();
}

void SavedSourceChoiceDlg::RetranslateForm()
{
    textEdit->setPlainText(ChoiceText("More than one connected disk holds a volume like the one of this scan: the same "
                              "layout, label, serial number and size. Choose the disk to resume the scan from."));
    ResumeButton->setText(ChoiceText("Resume"));
    CancelButton->setText(ChoiceText("Cancel"));
}
