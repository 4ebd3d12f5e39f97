// The form of the photo repair program's main window: two pages stacked on
// the same rectangle, the photo list page (frame) and the results page
// (frame2), every widget at its rectangle for scale 1 and English. The
// window derives from it, so the widgets are members under their object
// names; the window's layout table and pictures replace the defaults.
#pragma once

#include <QCoreApplication>

class QCheckBox;
class QDialog;
class QFrame;
class QGraphicsView;
class QLabel;
class QProgressBar;
class QPushButton;

class Ui_Q_Dialog
{
    Q_DECLARE_TR_FUNCTIONS(Q_Dialog)
public:
    QFrame *frame, *frame2;
    // The photo list page.
    QPushButton *AddFilesBtnN, *RemovFileBtnN, *StartRepairFilesBtnN;
    QLabel *image_labelN;
    QPushButton *AbutBtn, *HelpBtn, *UpdateBtn;
    QLabel *SeperateLbl;
    QPushButton *MenuBtn, *MinimiseBtn, *CloseBtn;
    QCheckBox *checkBox1;
    QLabel *Add_FilesmainString, *label_2, *label_3, *label_5, *topBar, *SeperateLbl_3, *SeperateLbl_4,
        *SeperateLbl_5;
    // The results page.
    QPushButton *BackBtn, *MenuBtn_2, *AbutBtn_2, *HelpBtn_2;
    QLabel *SeperateLbl_2;
    QPushButton *UpdateBtn_2, *MinimiseBtn_2, *CloseBtn_2;
    QCheckBox *checkBox1_2;
    QGraphicsView *graphicsView;
    QLabel *Preview_Label;
    QProgressBar *progressBar;
    QLabel *Percnt_Label, *label_RepairFileName;
    QPushButton *SaveRepairBtn;
    QLabel *label;
    QCheckBox *ThumbChkbx;
    QLabel *ShowLabl, *SelectAll_labl;
    QPushButton *StopRepairProcessBtn;
    QLabel *label_4, *label_6, *topBar_2, *label_7, *SeperateLbl_6, *SeperateLbl_7, *SeperateLbl_8;

    void setupUi(QDialog *window);
    void retranslateUi(QDialog *window);
};

namespace Ui {
class Q_Dialog : public Ui_Q_Dialog
{
};
} // namespace Ui
