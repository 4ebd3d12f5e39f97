#include "bootable/BootableForms.h"

#include "ui/repair_kit/FormParts.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

using formparts::Make;

using formparts::FlatButton;
using formparts::PictureLabel;

namespace {

QFrame *MakeBackground(QDialog *dialog, const QRect &rect)
{
    return formparts::BorderFrame(dialog, rect, QFrame::Box, QFrame::Raised);
}

} // namespace

namespace bootableforms {

void MakeFrameless(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::FramelessWindowHint);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

void MakeTitleStrip(QLabel *label, bool backgroundOnly)
{
    label->setStyleSheet(backgroundOnly ? QStringLiteral("background-color: rgb(237, 240, 243);")
                                        : QStringLiteral("background-color: rgb(237, 240, 243); color: rgb(0, 0, 0);"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(formparts::FormFont("Segoe UI SemiBold", 10));
}

QFont TextFont(int points)
{
    return formparts::FormFont("Segoe UI", points);
}

} // namespace bootableforms

namespace Ui {

void Dialog::setupUi(QDialog *dialog)
{
    formparts::BeginForm(dialog, "Dialog", QSize(530, 206));
    frame = MakeBackground(dialog, QRect(0, 0, 530, 206));
    label_3 = Make<QLabel>(frame, "label_3", QRect(2, 2, 527, 26));
    label = Make<QLabel>(frame, "label", QRect(100, 46, 420, 16));
    DiskComboBox = Make<QComboBox>(frame, "DiskComboBox", QRect(100, 66, 351, 24));
    ImageLabel = PictureLabel(frame, "ImageLabel", QRect(20, 51, 64, 64), QStringLiteral(":/images/Bootable.png"));
    ImageLabel->setAlignment(Qt::AlignCenter);
    label_2 = Make<QLabel>(frame, "label_2", QRect(100, 96, 430, 35));
    label_2->setWordWrap(true);
    progressBar = Make<QProgressBar>(frame, "progressBar", QRect(100, 130, 388, 23));
    progressBar->setRange(0, 100);
    ProcessLabel = Make<QLabel>(frame, "ProcessLabel", QRect(485, 127, 30, 30));
    CreateBootable = FlatButton(frame, "CreateBootable", QRect(242, 167, 145, 23));
    CancelButton = FlatButton(frame, "CancelButton", QRect(408, 167, 101, 23));
    retranslateUi(dialog);
}

void Dialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Bootwright - Create Bootable Media"));
    label->setText(tr("Select the USB Drive to create recovery drive"));
    label_2->setText(tr("Creating recovery drive..."));
    progressBar->setFormat(tr("%p%"));
    CreateBootable->setText(tr("Create Recovery Drive"));
    CancelButton->setText(tr("Cancel"));
}

void WarningDlg::setupUi(QDialog *dialog)
{
    formparts::BeginForm(dialog, "WarningDlg", QSize(489, 172));
    frame = MakeBackground(dialog, QRect(0, 0, 489, 172));
    ImageLabel = PictureLabel(frame, "ImageLabel", QRect(15, 54, 66, 66), QStringLiteral(":/images/img_warning.png"));
    ImageLabel->setFrameShape(QFrame::NoFrame);
    InfoLabel = Make<QLabel>(frame, "InfoLabel", QRect(95, 50, 381, 80));
    InfoLabel->setFrameShape(QFrame::NoFrame);
    InfoLabel->setWordWrap(true);
    HeaderLabel = Make<QLabel>(frame, "HeaderLabel", QRect(3, 3, 484, 26));
    HeaderLabel->setFrameShape(QFrame::NoFrame);
    HeaderLabel->setAlignment(Qt::AlignCenter);
    OkButton = FlatButton(frame, "OkButton", QRect(252, 137, 101, 23));
    CancelButton = FlatButton(frame, "CancelButton", QRect(375, 137, 101, 23));
    retranslateUi(dialog);
}

void WarningDlg::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Bootwright - Confirm Operation"));
    OkButton->setText(tr("OK"));
    CancelButton->setText(tr("Cancel"));
}

void InfoDialog::setupUi(QDialog *dialog)
{
    formparts::BeginForm(dialog, "InfoDialog", QSize(400, 140));
    frame = MakeBackground(dialog, QRect(0, 0, 400, 140));
    HeaderLabel = Make<QLabel>(frame, "HeaderLabel", QRect(2, 2, 397, 26));
    HeaderLabel->setAlignment(Qt::AlignCenter);
    ImageLbl = PictureLabel(frame, "ImageLbl", QRect(5, 44, 67, 67), QStringLiteral(":/images/img_SelectRegion.png"),
                            true);
    label = Make<QLabel>(frame, "label", QRect(77, 43, 312, 40));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label_2 = Make<QLabel>(frame, "label_2", QRect(77, 86, 311, 40));
    label_2->setFrameShape(QFrame::NoFrame);
    label_2->setWordWrap(true);
    label_2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    CancelButton = FlatButton(frame, "CancelButton", QRect(330, 134, 81, 26));
    RecreateButton = FlatButton(frame, "RecreateButton", QRect(160, 134, 150, 26));
    retranslateUi(dialog);
}

void InfoDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Bootwright - Information"));
    CancelButton->setText(tr("Cancel"));
    RecreateButton->setText(tr("Recreate Boot Media"));
}

} // namespace Ui
