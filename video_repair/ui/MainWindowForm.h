// The form of Kinoveld's main window: two pages (AddFile_frame, the videos
// to repair; frame_2, the repair run and its results), each with its own
// title bar. Widgets sit at absolute rectangles; the window's layout table
// places them for the language and scale afterwards. The object names,
// misspellings included, are the names the window and the translation
// catalogues address.
#pragma once

#include <QCoreApplication>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class Ui_VideoRepairWin
{
    Q_DECLARE_TR_FUNCTIONS(VideoRepairWin)
public:
    QFrame *AddFile_frame;
    QPushButton *AddFileBtn;
    QPushButton *RemoveBtn;
    QPushButton *RepairBtn;
    QLabel *MainString_labl;
    QLabel *chnageLoc_Labl;
    QPushButton *ChnageLoc_Btn;
    QLabel *Frame1_ListLabl_2;
    QLabel *label;
    QLabel *logolabl;
    QLabel *label_3;
    QPushButton *MenuBtn_1;
    QPushButton *HelpBtn_1;
    QPushButton *closeBtn;
    QPushButton *maximaBtn;
    QPushButton *MiniMaBtn;
    QCheckBox *SelectAllBtn;
    QPushButton *UpdateBtn_1;
    QLabel *SeperateLbl_1;
    QLabel *SeperateLbl_10;
    QPushButton *AbutBtn_1;
    QLabel *SeperateLbl_3;
    QLabel *SeperateLbl_4;
    QLabel *SeperateLbl_5;
    QLabel *comapany_logo;
    QLabel *label_5;
    QPushButton *pushButton;
    QPushButton *add_filebtn;
    QLabel *label_6;
    QLabel *label_7;
    QFrame *frame_2;
    QLabel *Frame2_ListLabl;
    QPushButton *stopBtn;
    QProgressBar *FileProgress;
    QProgressBar *overAllProgess_2;
    QLabel *FileNameLabl;
    QLabel *OverAllProgessLabl;
    QPushButton *referenceLinkBtn;
    QPushButton *PreviewBtn;
    QLabel *comapany_logo_2;
    QLabel *logolabl_2;
    QLabel *label_2;
    QLabel *label_4;
    QPushButton *MenuBtn_2;
    QPushButton *AbutBtn_2;
    QPushButton *HelpBtn_2;
    QPushButton *MiniMiseBtn2;
    QPushButton *MaximiazeBtn_2;
    QPushButton *closeBtn_2;
    QPushButton *ChnageLoc_Btn_2;
    QLabel *MainString_labl_2;
    QLabel *chnageLoc_Labl_2;
    QLabel *PercentLabl;
    QPushButton *BackBtn;
    QPushButton *UpdateBtn_2;
    QLabel *SeperateLbl_2;
    QPushButton *saveBtn;
    QCheckBox *Select_All;
    QLabel *stringLabl;
    QLabel *stringLabl_2;
    QLabel *SeperateLbl_8;
    QLabel *SeperateLbl_6;
    QLabel *SeperateLbl_7;

    // Builds the widget tree on the window; called once, before anything
    // else touches the widgets.
    void setupUi(QWidget *VideoRepairWin);
    // Sets every form text anew through the catalogue, the empty ones too:
    // a text the window set in code is gone afterwards.
    void retranslateUi(QWidget *VideoRepairWin);
};

namespace Ui {
class VideoRepairWin : public Ui_VideoRepairWin {};
} // namespace Ui
