// The forms of Bootwright's three dialogs, written as the designer would:
// widgets under their object names with their rectangles at scale 1 (the
// dialogs' SetLanguageGeometry replaces them) and the form texts in the
// forms' own translation contexts.
#pragma once

#include <QCoreApplication>

class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {

class Dialog
{
    Q_DECLARE_TR_FUNCTIONS(Dialog)
public:
    QFrame *frame = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label = nullptr;
    QComboBox *DiskComboBox = nullptr;
    QLabel *ImageLabel = nullptr;
    QLabel *label_2 = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *ProcessLabel = nullptr;
    QPushButton *CreateBootable = nullptr;
    QPushButton *CancelButton = nullptr;
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class WarningDlg
{
    Q_DECLARE_TR_FUNCTIONS(WarningDlg)
public:
    QFrame *frame = nullptr;
    QLabel *ImageLabel = nullptr;
    QLabel *InfoLabel = nullptr;
    QLabel *HeaderLabel = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class InfoDialog
{
    Q_DECLARE_TR_FUNCTIONS(InfoDialog)
public:
    QFrame *frame = nullptr;
    QLabel *HeaderLabel = nullptr;
    QLabel *ImageLbl = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *RecreateButton = nullptr;
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

} // namespace Ui

// What the three dialogs share: the title strip's colours and font, the
// white frameless window, the fonts of the texts.
namespace bootableforms {
void MakeFrameless(QDialog *dialog);
// The strip's grey and, unless `backgroundOnly`, black text; "Segoe UI
// SemiBold" 10, centred.
void MakeTitleStrip(QLabel *label, bool backgroundOnly = false);
// "Segoe UI" at `points`.
QFont TextFont(int points = 10);
}
