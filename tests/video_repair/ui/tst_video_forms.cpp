// Kinoveld's eight forms read back from the widget tree after setupUi: each
// widget's class, parent, rectangle, font, text and key properties against
// the forms' tables, the stacking by the children order, every widget shown
// and enabled, and retranslateUi through a compiled test catalogue.
#include "video_repair/ui/DialogForms.h"
#include "video_repair/ui/MainWindowForm.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// A form built on its own top-level widget.
struct BuiltForm
{
    // Owns the top-level widget. The form's widgets are its Qt descendants, so destroying it frees
    // the whole tree. Raw pointers taken from it, in the tests or in retranslate, are valid just
    // as long as it lives.
    std::unique_ptr<QWidget> top;
    // Runs the form's retranslateUi on top again. It holds a plain pointer to top, so it must not
    // be called after top is gone. Moving a BuiltForm is fine, since the widget stays at the same
    // heap address.
    std::function<void()> retranslate;
};

// Form is the setupUi class and Top the widget type it is applied to: a plain QWidget for the main
// window, a QDialog for the dialogs. The result bundles the widget with a callback, so the tests
// can handle the different form types alike.
template <class Form, class Top>
BuiltForm Build(const QString &presetName = QString())
{
    auto top = std::make_unique<Top>();
    // The name has to be set before setupUi runs, because presetNameKeepsContext checks that
    // setupUi leaves an existing name alone. With no preset the widget stays unnamed, and
    // formWindows then expects setupUi to give it the form's name.
    if (!presetName.isEmpty())
        top->setObjectName(presetName);
    // Shared ownership is needed because std::function requires a copyable callable, so the lambda
    // could not hold a unique_ptr. The form object, with its pointers to the widgets, lives as
    // long as the callback.
    auto form = std::make_shared<Form>();
    form->setupUi(top.get());
    // Taken before the move below. The braces are evaluated left to right, so top is already null
    // when the lambda is created, and capturing top.get() there would give a null pointer.
    Top *raw = top.get();
    return {std::move(top), [form, raw] { form->retranslateUi(raw); }};
}

// Turns a form's name into the matching types. The tests pass names because data rows can't carry
// template arguments. A new form needs its own branch here, since the last return takes whatever
// the comparisons above did not match.
BuiltForm BuildForm(const QString &name, const QString &presetName = QString())
{
    if (name == QLatin1String("VideoRepairWin"))
        return Build<Ui::VideoRepairWin, QWidget>(presetName);
    if (name == QLatin1String("AdvancedRepair"))
        return Build<Ui::AdvancedRepair, QDialog>(presetName);
    if (name == QLatin1String("CloseDlg"))
        return Build<Ui::CloseDlg, QDialog>(presetName);
    if (name == QLatin1String("RefDialog"))
        return Build<Ui::RefDialog, QDialog>(presetName);
    if (name == QLatin1String("ReferenceFileDlg"))
        return Build<Ui::ReferenceFileDlg, QDialog>(presetName);
    if (name == QLatin1String("SaveDlg"))
        return Build<Ui::SaveDlg, QDialog>(presetName);
    if (name == QLatin1String("StopDialog"))
        return Build<Ui::StopDialog, QDialog>(presetName);
    return Build<Ui::repairFinishDialog, QDialog>(presetName);
}

// Drives the loops in everyWidgetListed and shownAndEnabled. A form added here also needs a branch
// in BuildForm, its rows in Rows() and a line in formWindows_data, or it is checked in part at
// best.
const QStringList kForms = {"VideoRepairWin", "AdvancedRepair", "CloseDlg", "RefDialog",
                            "ReferenceFileDlg", "SaveDlg", "StopDialog", "repairFinishDialog"};

// The named widgets directly under a parent, lowest first.
QStringList NamedChildren(const QObject *parent)
{
    QStringList names;
    for (const QObject *child : parent->children()) {
        // children() can also hold objects that are not widgets, and those have no place in the
        // stacking. Unnamed widgets are left out because the expected lists in stacking_data are
        // made of names.
        if (child->isWidgetType() && !child->objectName().isEmpty())
            names << child->objectName();
    }
    return names;
}

// Reads the text through the first matching base class, so that one text column serves all rows.
// QAbstractButton covers push buttons, check boxes and radio buttons alike. A widget of another
// kind, such as a plain QFrame, gives an empty string, so its row must have an empty text.
QString ShownText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    // This is the format template, not the percentage drawn on screen. The empty text in the two
    // progress bar rows therefore means that the default "%p%" was cleared.
    if (auto *bar = qobject_cast<const QProgressBar *>(widget))
        return bar->format();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    return QString();
}

// QLabel::text() returns the markup as it was set, not the rendered words. The comparison is
// exact, so a changed space, quote or entity in this string fails the row even where the label
// would look the same.
const QString kAdvancedText = QStringLiteral(
    "<html><head/><body><p><span style=\" font-family:'Calibri Light,sans-serif'; font-weight:600;\">Advance "
    "Repair</span></p><p><span style=\" font-family:'Calibri Light,sans-serif';\">Use this option to repair "
    "severely damaged videos. </span></p><p><span style=\" font-family:'Calibri Light,sans-serif';\">Click "
    "&quot;Next&quot; to add a 'sample video' of the same format, shot using the same device.<br/></span></p><p><span "
    "style=\" font-family:'Calibri Light,sans-serif';\">The sample and the damaged video remain unchanged during "
    "repair process.</span></p></body></html>");

// One widget row: form, object, class, parent, rectangle, font ("family
// points weight [underline]", points 0 for the default size, weight - for
// none set), text and the properties to check (words, see CheckProperty).
struct Row
{
    // Object and parent names must be spelled exactly as the forms spell them, "cancle" and
    // "chnageLoc_Labl" included, because they are looked up by name. The parent is part of the
    // key: widgets() accepts an object only under the parent named here.
    const char *form, *object, *className, *parent;
    // Given as x, y, width and height relative to the parent widget, the same terms as
    // QWidget::geometry(). A button inside a frame is therefore measured from the frame's corner,
    // not from the window's.
    QRect rect;
    // An empty string means the form sets no font, and then just the family is compared with the
    // application's default. A family may contain blanks, so widgets() reads this string from its
    // end.
    const char *font;
    QString text;
    // Words separated by blanks. A word with a slash states the size policy as
    // horizontal/vertical; without one the widget must be fixed in both directions. An empty
    // string still leaves that fixed policy to be checked.
    const char *properties;
};

// The blank-separated layout matters: family first, then points, then weight. widgets() splits
// this one into the family "Segoe UI Semibold", 10 points and bold.
const char *const SB10 = "Segoe UI Semibold 10 bold";
const char *const LIGHT_STRIP = "Segoe UI Light 10 regular";

// The table is a function-local static, built on the first call and shared by widgets_data and
// everyWidgetListed. Both directions rest on it: a row without a widget fails widgets(), a widget
// without a row fails everyWidgetListed(). The row order carries no meaning, since stacking_data
// has its own lists. An object name may recur in another form but stays unique within one, which
// keeps the form/object row tags distinct.
const std::vector<Row> &Rows()
{
    static const std::vector<Row> rows = {
        {"VideoRepairWin", "AddFile_frame", "QFrame", "VideoRepairWin", {0, 0, 850, 600}, "", "", "panel homesheet"},
        {"VideoRepairWin", "AddFileBtn", "QPushButton", "AddFile_frame", {22, 502, 101, 32}, "Segoe UI 0 -", "", "notflat"},
        {"VideoRepairWin", "RemoveBtn", "QPushButton", "AddFile_frame", {155, 500, 101, 32}, "Segoe UI 0 -", "", ""},
        {"VideoRepairWin", "RepairBtn", "QPushButton", "AddFile_frame", {710, 545, 117, 32}, "", "", ""},
        {"VideoRepairWin", "MainString_labl", "QLabel", "AddFile_frame", {50, 550, 421, 21}, SB10, "", ""},
        {"VideoRepairWin", "chnageLoc_Labl", "QLabel", "AddFile_frame", {50, 570, 118, 21}, SB10, "", ""},
        {"VideoRepairWin", "ChnageLoc_Btn", "QPushButton", "AddFile_frame", {170, 570, 71, 21},
         "Segoe UI Semibold 10 bold underline", "Click here", "link hand flat"},
        {"VideoRepairWin", "Frame1_ListLabl_2", "QLabel", "AddFile_frame", {50, 120, 141, 16}, SB10, "", ""},
        {"VideoRepairWin", "label", "QLabel", "AddFile_frame", {332, 1, 190, 25}, SB10, "Kinoveld ", ""},
        {"VideoRepairWin", "logolabl", "QLabel", "AddFile_frame", {22, 5, 24, 24}, "", "", ""},
        {"VideoRepairWin", "label_3", "QLabel", "AddFile_frame", {1, 30, 848, 40}, "", "", "scaled"},
        {"VideoRepairWin", "MenuBtn_1", "QPushButton", "AddFile_frame", {22, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "HelpBtn_1", "QPushButton", "AddFile_frame", {100, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "closeBtn", "QPushButton", "AddFile_frame", {805, 2, 41, 25}, "", "", "flat"},
        {"VideoRepairWin", "maximaBtn", "QPushButton", "AddFile_frame", {760, 2, 45, 25}, "", "", "flat"},
        {"VideoRepairWin", "MiniMaBtn", "QPushButton", "AddFile_frame", {760, 2, 45, 25}, "", "", "flat"},
        {"VideoRepairWin", "SelectAllBtn", "QCheckBox", "AddFile_frame", {50, 139, 161, 31}, SB10, "Select All",
         "tristate minimum/minimum"},
        {"VideoRepairWin", "UpdateBtn_1", "QPushButton", "AddFile_frame", {130, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "SeperateLbl_1", "QLabel", "AddFile_frame", {57, 37, 1, 28}, "", "", ""},
        {"VideoRepairWin", "SeperateLbl_10", "QLabel", "AddFile_frame", {57, 37, 1, 28}, "", "", ""},
        {"VideoRepairWin", "AbutBtn_1", "QPushButton", "AddFile_frame", {70, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "SeperateLbl_3", "QLabel", "AddFile_frame", {70, 40, 1, 13}, "", "", ""},
        {"VideoRepairWin", "SeperateLbl_4", "QLabel", "AddFile_frame", {110, 40, 1, 13}, "", "", ""},
        {"VideoRepairWin", "SeperateLbl_5", "QLabel", "AddFile_frame", {150, 40, 1, 13}, "", "", ""},
        {"VideoRepairWin", "comapany_logo", "QLabel", "AddFile_frame", {720, 10, 47, 13}, "", "", "grey250 sunken"},
        {"VideoRepairWin", "label_5", "QLabel", "AddFile_frame", {290, 140, 461, 16}, "", "", ""},
        {"VideoRepairWin", "pushButton", "QPushButton", "AddFile_frame", {290, 500, 75, 23}, "", "", ""},
        {"VideoRepairWin", "add_filebtn", "QPushButton", "AddFile_frame", {290, 500, 75, 23}, "", "", ""},
        {"VideoRepairWin", "label_6", "QLabel", "AddFile_frame", {280, 210, 47, 13}, "", "", ""},
        {"VideoRepairWin", "label_7", "QLabel", "AddFile_frame", {460, 220, 47, 13}, "Segoe UI 10 regular", "", ""},
        {"VideoRepairWin", "frame_2", "QFrame", "VideoRepairWin", {0, 130, 0, 600}, "", "", "panel"},
        {"VideoRepairWin", "Frame2_ListLabl", "QLabel", "frame_2", {22, 118, 141, 20}, SB10,
         "<html><head/><body><p>List of video files</p></body></html>", ""},
        {"VideoRepairWin", "stopBtn", "QPushButton", "frame_2", {710, 545, 117, 32}, "", "", ""},
        {"VideoRepairWin", "FileProgress", "QProgressBar", "frame_2", {22, 545, 561, 21}, "", "",
         "busy preferred/preferred"},
        {"VideoRepairWin", "overAllProgess_2", "QProgressBar", "frame_2", {22, 490, 561, 23}, "", "", "busy"},
        {"VideoRepairWin", "FileNameLabl", "QLabel", "frame_2", {22, 523, 572, 20}, "Segoe UI Semibold 9 bold", "",
         "noframe wrap"},
        {"VideoRepairWin", "OverAllProgessLabl", "QLabel", "frame_2", {22, 470, 141, 16}, "Segoe UI Semibold 9 bold",
         "Overall Progress", "noframe"},
        {"VideoRepairWin", "referenceLinkBtn", "QPushButton", "frame_2", {650, 115, 151, 31},
         "Segoe UI 10 - underline", "What is a reference file?", "link hand flat autodefault"},
        {"VideoRepairWin", "PreviewBtn", "QPushButton", "frame_2", {710, 470, 117, 32}, "", "", ""},
        {"VideoRepairWin", "comapany_logo_2", "QLabel", "frame_2", {765, 36, 72, 36}, "", "", ""},
        {"VideoRepairWin", "logolabl_2", "QLabel", "frame_2", {22, 5, 24, 24}, "", "", ""},
        {"VideoRepairWin", "label_2", "QLabel", "frame_2", {332, 1, 190, 25}, SB10,
         "<html><head/><body><p>Kinoveld </p></body></html>", ""},
        {"VideoRepairWin", "label_4", "QLabel", "frame_2", {1, 30, 848, 40}, "", "", "scaled"},
        {"VideoRepairWin", "MenuBtn_2", "QPushButton", "frame_2", {52, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "AbutBtn_2", "QPushButton", "frame_2", {96, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "HelpBtn_2", "QPushButton", "frame_2", {126, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "MiniMiseBtn2", "QPushButton", "frame_2", {760, 2, 45, 25}, "", "", ""},
        {"VideoRepairWin", "MaximiazeBtn_2", "QPushButton", "frame_2", {760, 2, 45, 25}, "", "", ""},
        {"VideoRepairWin", "closeBtn_2", "QPushButton", "frame_2", {805, 2, 41, 25}, "", "", ""},
        {"VideoRepairWin", "ChnageLoc_Btn_2", "QPushButton", "frame_2", {170, 550, 71, 21},
         "Segoe UI Semibold 10 bold underline", "Click here", "link hand flat"},
        {"VideoRepairWin", "MainString_labl_2", "QLabel", "frame_2", {22, 533, 421, 21}, SB10, "", ""},
        {"VideoRepairWin", "chnageLoc_Labl_2", "QLabel", "frame_2", {50, 550, 121, 21}, SB10, "", ""},
        {"VideoRepairWin", "PercentLabl", "QLabel", "frame_2", {560, 490, 46, 20}, SB10, "", ""},
        {"VideoRepairWin", "BackBtn", "QPushButton", "frame_2", {22, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "UpdateBtn_2", "QPushButton", "frame_2", {156, 40, 20, 20}, "", "", ""},
        {"VideoRepairWin", "SeperateLbl_2", "QLabel", "frame_2", {82, 37, 1, 28}, "", "", ""},
        {"VideoRepairWin", "saveBtn", "QPushButton", "frame_2", {680, 545, 152, 32}, "", "", ""},
        {"VideoRepairWin", "Select_All", "QCheckBox", "frame_2", {22, 150, 150, 20}, SB10, "Select All",
         "twostate preferred/fixed"},
        {"VideoRepairWin", "stringLabl", "QLabel", "frame_2", {22, 80, 321, 21}, SB10, "", ""},
        {"VideoRepairWin", "stringLabl_2", "QLabel", "frame_2", {22, 101, 743, 40}, "Segoe UI 10 -", "", "wrap"},
        {"VideoRepairWin", "SeperateLbl_8", "QLabel", "frame_2", {0, 0, 141, 20}, SB10, "", ""},
        {"VideoRepairWin", "SeperateLbl_6", "QLabel", "frame_2", {0, 0, 141, 20}, SB10, "", ""},
        {"VideoRepairWin", "SeperateLbl_7", "QLabel", "frame_2", {0, 0, 141, 20}, SB10, "", ""},

        {"AdvancedRepair", "String_label", "QLabel", "AdvancedRepair", {24, 45, 381, 21}, "Segoe UI Light 0 bold", "", ""},
        {"AdvancedRepair", "NextBtn", "QPushButton", "AdvancedRepair", {290, 240, 90, 26}, "Segoe UI Semilight 0 bold", "", ""},
        {"AdvancedRepair", "cancle", "QPushButton", "AdvancedRepair", {393, 240, 90, 26}, "Segoe UI Light 0 bold", "", ""},
        {"AdvancedRepair", "label", "QLabel", "AdvancedRepair", {64, 55, 391, 151}, "Segoe UI 11 regular", kAdvancedText,
         "wrap max391x151"},
        {"AdvancedRepair", "frame", "QFrame", "AdvancedRepair", {1, 0, 533, 275}, "", "", "panel"},
        {"AdvancedRepair", "label_3", "QLabel", "frame", {1, 232, 498, 40}, "", "", "noframe"},
        {"AdvancedRepair", "label_8", "QLabel", "frame", {1, 1, 498, 25}, LIGHT_STRIP, "", ""},
        {"AdvancedRepair", "label_4", "QLabel", "frame", {13, 2, 24, 24}, "", "", ""},
        {"AdvancedRepair", "label_2", "QLabel", "frame", {10, 110, 46, 13}, "", "", ""},
        {"AdvancedRepair", "label_5", "QLabel", "frame", {10, 30, 361, 19}, "", "", ""},
        {"AdvancedRepair", "LearnMoreLink", "QPushButton", "AdvancedRepair", {230, 140, 161, 23}, "", "",
         "nofocus noautodefault flat"},

        {"CloseDlg", "frame", "QFrame", "CloseDlg", {1, 0, 493, 175}, "", "", "box white255"},
        {"CloseDlg", "NoBtn", "QPushButton", "frame", {389, 140, 88, 25}, "", "", ""},
        {"CloseDlg", "label_2", "QLabel", "frame", {120, 60, 261, 41}, SB10, "", "noframe topleft wrap"},
        {"CloseDlg", "label_4", "QLabel", "frame", {1, 125, 491, 48}, "", "", "noframe"},
        {"CloseDlg", "label_5", "QLabel", "frame", {20, 40, 66, 66}, "", "", "noframe"},
        {"CloseDlg", "YesBtn", "QPushButton", "frame", {289, 140, 88, 25}, "", "", ""},
        {"CloseDlg", "label_8", "QLabel", "frame", {1, 2, 491, 25}, LIGHT_STRIP, "", "noframe"},
        {"CloseDlg", "label_3", "QLabel", "frame", {10, 4, 24, 24}, "", "", "noframe"},
        {"CloseDlg", "label", "QLabel", "frame", {10, 30, 471, 20}, "", "", ""},
        {"CloseDlg", "label_6", "QLabel", "frame", {140, 70, 341, 16}, "", "TextLabel", ""},

        {"RefDialog", "frame", "QFrame", "RefDialog", {0, 0, 497, 173}, "", "", "panel"},
        {"RefDialog", "label", "QLabel", "frame", {90, 40, 381, 71}, "", "", ""},
        {"RefDialog", "OkBtn", "QPushButton", "frame", {390, 140, 90, 26}, "", "", ""},
        {"RefDialog", "label_2", "QLabel", "frame", {130, 60, 321, 61}, SB10, "", "topleft wrap"},
        {"RefDialog", "label_4", "QLabel", "frame", {1, 125, 495, 47}, "", "", ""},
        {"RefDialog", "label_5", "QLabel", "frame", {30, 45, 66, 66}, "", "", ""},
        {"RefDialog", "label_8", "QLabel", "frame", {1, 2, 495, 25}, LIGHT_STRIP, "", ""},
        {"RefDialog", "label_3", "QLabel", "frame", {13, 2, 24, 24}, "", "", ""},
        {"RefDialog", "label_6", "QLabel", "frame", {20, 30, 331, 19}, "", "", ""},

        {"ReferenceFileDlg", "String_label", "QLabel", "ReferenceFileDlg", {24, 45, 381, 21}, "Segoe UI Light 0 bold", "", ""},
        {"ReferenceFileDlg", "RefBrowse_Btn", "QPushButton", "ReferenceFileDlg", {401, 80, 101, 25},
         "Segoe UI Semilight 0 bold", "", ""},
        {"ReferenceFileDlg", "RefRepairBtn", "QPushButton", "ReferenceFileDlg", {296, 193, 96, 29},
         "Segoe UI Semilight 0 bold", "", ""},
        {"ReferenceFileDlg", "cancle", "QPushButton", "ReferenceFileDlg", {404, 193, 96, 29}, "Segoe UI Light 0 bold", "", ""},
        {"ReferenceFileDlg", "label", "QLabel", "ReferenceFileDlg", {30, 43, 321, 21}, SB10,
         "<html><head/><body><p>Add a sample video:</p></body></html>", ""},
        {"ReferenceFileDlg", "frame", "QFrame", "ReferenceFileDlg", {1, 0, 513, 231}, "", "", "panel"},
        {"ReferenceFileDlg", "label_3", "QLabel", "frame", {1, 185, 510, 45}, "", "", "noframe"},
        {"ReferenceFileDlg", "RefPath_Edit", "QTextEdit", "frame", {30, 80, 351, 22}, SB10, "", "panel pathbox"},
        {"ReferenceFileDlg", "label_8", "QLabel", "frame", {1, 1, 511, 25}, LIGHT_STRIP, "", ""},
        {"ReferenceFileDlg", "label_4", "QLabel", "frame", {10, 2, 24, 24}, "", "", ""},
        {"ReferenceFileDlg", "refe_CheckBox", "QCheckBox", "frame", {30, 140, 401, 27}, SB10,
         "Apply to all files of same format.", "unchecked"},
        {"ReferenceFileDlg", "label_2", "QLabel", "frame", {90, 30, 411, 19}, "", "", ""},

        {"SaveDlg", "LocBrowse_Btn", "QPushButton", "SaveDlg", {380, 100, 101, 25}, "Segoe UI Semilight 0 bold", "", ""},
        {"SaveDlg", "cancle", "QPushButton", "SaveDlg", {383, 136, 96, 29}, "Segoe UI Light 0 bold", "", ""},
        {"SaveDlg", "frame", "QFrame", "SaveDlg", {1, 0, 492, 176}, "", "", "panel"},
        {"SaveDlg", "label_3", "QLabel", "frame", {1, 134, 490, 41}, "", "", "noframe"},
        {"SaveDlg", "RefPath_Edit", "QTextEdit", "frame", {110, 100, 261, 25}, SB10, "", "panel pathbox"},
        {"SaveDlg", "label_8", "QLabel", "frame", {1, 1, 490, 25}, LIGHT_STRIP, "", ""},
        {"SaveDlg", "label_4", "QLabel", "frame", {14, 2, 24, 24}, "", "", ""},
        {"SaveDlg", "defaultLoc", "QRadioButton", "frame", {90, 40, 281, 21}, "Segoe UI 10 -",
         "Save repaired file at source location.", "checked"},
        {"SaveDlg", "customLoc", "QRadioButton", "frame", {90, 70, 241, 17}, "Segoe UI 10 -",
         "Save file at custom location.", "unchecked"},
        {"SaveDlg", "Save", "QPushButton", "frame", {275, 136, 96, 29}, "Segoe UI Light 0 bold", "", ""},
        {"SaveDlg", "label", "QLabel", "frame", {10, 20, 551, 19}, "", "", ""},

        {"StopDialog", "frame", "QFrame", "StopDialog", {0, 1, 497, 173}, "", "", "panel"},
        {"StopDialog", "label", "QLabel", "frame", {160, 40, 281, 41}, "", "", "noframe"},
        {"StopDialog", "OkBtn", "QPushButton", "frame", {390, 135, 90, 26}, "Segoe UI Semibold 10 regular", "", ""},
        {"StopDialog", "label_2", "QLabel", "frame", {130, 30, 301, 41}, "Segoe UI Semilight 10 bold", "", "noframe wrap"},
        {"StopDialog", "label_4", "QLabel", "frame", {1, 123, 494, 48}, "", "", "noframe"},
        {"StopDialog", "label_5", "QLabel", "frame", {20, 35, 66, 66}, "", "", "noframe"},
        {"StopDialog", "OkBtn_2", "QPushButton", "frame", {290, 135, 90, 26}, "Segoe UI Light 10 regular", "", ""},
        {"StopDialog", "label_6", "QLabel", "frame", {130, 80, 341, 41}, SB10, "", "noframe topleft wrap"},
        {"StopDialog", "label_8", "QLabel", "frame", {1, 2, 495, 25}, LIGHT_STRIP, "", "noframe"},
        {"StopDialog", "label_3", "QLabel", "frame", {10, 2, 24, 24}, "", "", "noframe"},
        {"StopDialog", "label_7", "QLabel", "frame", {50, 40, 171, 19}, "", "", ""},

        {"repairFinishDialog", "repairedLabl", "QLabel", "repairFinishDialog", {130, 70, 261, 21}, SB10, "",
         "noframe topleft wrap margin2"},
        {"repairFinishDialog", "referenceBtn", "QPushButton", "repairFinishDialog", {128, 107, 151, 28},
         "Segoe UI Semibold 10 bold underline", "What is a reference file?", "linktext hand flat"},
        {"repairFinishDialog", "lower_barlabel", "QLabel", "repairFinishDialog", {2, 135, 494, 37}, "", "",
         "noframe topleft"},
        {"repairFinishDialog", "frame", "QFrame", "repairFinishDialog", {1, 0, 497, 173}, "", "", "panel"},
        {"repairFinishDialog", "label", "QLabel", "frame", {130, 80, 261, 31}, SB10, "", "noframe topleft wrap"},
        {"repairFinishDialog", "label_2", "QLabel", "frame", {20, 50, 66, 66}, "", "", "noframe topleft"},
        {"repairFinishDialog", "label_8", "QLabel", "frame", {2, 2, 493, 25}, LIGHT_STRIP, "", "noframe topleft"},
        {"repairFinishDialog", "label_3", "QLabel", "frame", {10, 2, 24, 24}, "", "", "noframe topleft"},
        {"repairFinishDialog", "label_4", "QLabel", "frame", {110, 20, 301, 19}, "", "", ""},
        {"repairFinishDialog", "OkBtn", "QPushButton", "repairFinishDialog", {395, 140, 90, 26}, "", "", ""},
    };
    return rows;
}

// Compares one role in the colour groups given and stops at the first that differs. The groups are
// a parameter because Qt keeps separate colours for active, inactive and disabled widgets: a link
// button's text is blue in the first two and grey in the third, so one check over all three could
// not describe it.
bool SamePaletteColour(const QWidget *widget, QPalette::ColorRole role, const QColor &colour,
                       std::initializer_list<QPalette::ColorGroup> groups)
{
    for (QPalette::ColorGroup group : groups) {
        if (widget->palette().color(group, role) != colour)
            return false;
    }
    return true;
}

// auto deduces a std::initializer_list here, which merely refers to its array. At namespace scope
// that array lives as long as the program, so passing the list on by value is fine. The same list
// returned from a function would dangle.
const auto kAllGroups = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Checks one property word of a row; empty when it holds, else what differs.
QString CheckProperty(const QWidget *widget, const QString &word)
{
    // Each cast gives null when the widget is of another class, and the branches test the pointer
    // first. A word on the wrong kind of widget thus counts as not holding instead of crashing.
    // QLabel and QTextEdit derive from QFrame, which is why frame words may appear in their rows.
    const auto *button = qobject_cast<const QPushButton *>(widget);
    const auto *label = qobject_cast<const QLabel *>(widget);
    const auto *frame = qobject_cast<const QFrame *>(widget);
    // Both directions must match. The slash words further down use it, for example
    // "preferred/fixed" for Preferred horizontally and Fixed vertically.
    const auto policy = [&](QSizePolicy::Policy h, QSizePolicy::Policy v) {
        return widget->sizePolicy().horizontalPolicy() == h && widget->sizePolicy().verticalPolicy() == v;
    };
    bool ok = false;
    // The right-hand comparison turns the word into the expected value: for "notflat" it is false,
    // so isFlat() must be false too. The autodefault pair works the same way. Qt turns autoDefault
    // on for buttons inside a QDialog and off elsewhere, so "noautodefault" in a dialog and
    // "autodefault" in the main window both check a value that differs from Qt's default.
    if (word == QLatin1String("flat") || word == QLatin1String("notflat"))
        ok = button && button->isFlat() == (word == QLatin1String("flat"));
    else if (word == QLatin1String("autodefault") || word == QLatin1String("noautodefault"))
        ok = button && button->autoDefault() == (word == QLatin1String("autodefault"));
    else if (word == QLatin1String("hand"))
        ok = widget->cursor().shape() == Qt::PointingHandCursor;
    else if (word == QLatin1String("link") || word == QLatin1String("linktext"))
        ok = SamePaletteColour(widget, QPalette::ButtonText, QColor(0, 0, 255), {QPalette::Active, QPalette::Inactive})
             && SamePaletteColour(widget, QPalette::ButtonText, QColor(120, 120, 120), {QPalette::Disabled})
             && (word == QLatin1String("linktext")
                 || SamePaletteColour(widget, QPalette::Button, QColor(255, 255, 255), kAllGroups))
             && !widget->autoFillBackground();
    else if (word == QLatin1String("grey250") || word == QLatin1String("white255")) {
        // The two words differ in nothing but the colour, so one branch serves both.
        const QColor colour = word == QLatin1String("grey250") ? QColor(250, 250, 250) : QColor(255, 255, 255);
        // Base and Window must both carry the colour in the three groups. autoFillBackground must
        // stay off, so the palette entry is there without the widget filling its own background
        // from it.
        ok = SamePaletteColour(widget, QPalette::Base, colour, kAllGroups)
             && SamePaletteColour(widget, QPalette::Window, colour, kAllGroups) && !widget->autoFillBackground();
    } else if (word == QLatin1String("wrap"))
        ok = label && label->wordWrap();
    else if (word == QLatin1String("scaled"))
        ok = label && label->hasScaledContents();
    else if (word == QLatin1String("topleft"))
        ok = label && label->alignment() == (Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    else if (word == QLatin1String("margin2"))
        ok = label && label->margin() == 2;
    else if (word == QLatin1String("max391x151"))
        ok = widget->maximumSize() == QSize(391, 151);
    else if (word == QLatin1String("noframe"))
        ok = frame && frame->frameShape() == QFrame::NoFrame;
    else if (word == QLatin1String("box"))
        ok = frame && frame->frameShape() == QFrame::Box && frame->frameShadow() == QFrame::Plain;
    else if (word == QLatin1String("panel"))
        ok = frame && frame->frameShape() == QFrame::StyledPanel && frame->frameShadow() == QFrame::Plain;
    else if (word == QLatin1String("sunken"))
        ok = frame && frame->frameShadow() == QFrame::Sunken;
    else if (word == QLatin1String("homesheet"))
        ok = widget->styleSheet()
             == QLatin1String("QFrame#AddFile_frame{ \nimage: url(:/images/Home.png);\nborder: 1px solid black;\n}");
    else if (word == QLatin1String("tristate") || word == QLatin1String("twostate")) {
        // A plain check box is two-state by default, so "twostate" makes sure that nobody turned
        // the third state on, and "tristate" that the form did.
        auto *box = qobject_cast<const QCheckBox *>(widget);
        ok = box && box->isTristate() == (word == QLatin1String("tristate"));
    } else if (word == QLatin1String("checked") || word == QLatin1String("unchecked")) {
        // Cast to QAbstractButton so that check boxes and radio buttons share the branch.
        // isCheckable() is tested as well because a button that can't be checked reports
        // isChecked() as false and would pass as "unchecked".
        auto *choice = qobject_cast<const QAbstractButton *>(widget);
        ok = choice && choice->isCheckable() && choice->isChecked() == (word == QLatin1String("checked"));
    } else if (word == QLatin1String("busy")) {
        // A range of 0 to 0 makes QProgressBar show its moving busy indicator instead of a
        // percentage. The value is checked too, because a bar that was never given one reports -1.
        auto *bar = qobject_cast<const QProgressBar *>(widget);
        ok = bar && bar->minimum() == 0 && bar->maximum() == 0 && bar->value() == 0;
    } else if (word == QLatin1String("pathbox")) {
        // The path boxes show a single line in a QTextEdit about 22 to 25 pixels high. Read-only
        // input and both scroll bars switched off belong to that use, so the word checks them
        // together.
        auto *edit = qobject_cast<const QTextEdit *>(widget);
        ok = edit && edit->isReadOnly() && edit->overwriteMode()
             && edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
             && edit->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
    } else if (word == QLatin1String("nofocus"))
        ok = widget->focusPolicy() == Qt::NoFocus && widget->contextMenuPolicy() == Qt::NoContextMenu;
    else if (word == QLatin1String("minimum/minimum"))
        ok = policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    else if (word == QLatin1String("preferred/preferred"))
        ok = policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    else if (word == QLatin1String("preferred/fixed"))
        ok = policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    else
        return QStringLiteral("unknown property word %1").arg(word);
    // The failing word itself is returned, so it ends up in the test's failure message. An unknown
    // word returns a non-empty text as well, which makes a typing error in the table fail the row
    // instead of passing unnoticed.
    return ok ? QString() : word;
}

} // namespace

// The slots that just read share one built copy of each form through Top(). The two slots that
// work with a translator build their own copies with BuildForm, so the shared ones stay as setupUi
// left them. Keep to that split when adding a slot: a change to a shared form would show up in
// whichever test reads it next.
class TestVideoForms : public QObject
{
    Q_OBJECT

private:
    // A std::map, because BuiltForm holds a unique_ptr and can be moved but not copied, which
    // QMap's values must allow.
    std::map<QString, BuiltForm> m_forms;
    // Gives the shared copy of a form, building it on first use. The pointer is not owned by the
    // caller and stays valid until cleanupTestCase clears the map.
    QWidget *Top(const QString &form)
    {
        auto it = m_forms.find(form);
        // The lookup comes first because BuildForm runs as an argument of emplace. Without the
        // check, each call would build a whole form and throw it away whenever the key was already
        // there.
        if (it == m_forms.end())
            it = m_forms.emplace(form, BuildForm(form)).first;
        return it->second.top.get();
    }

private slots:
    // Qt Test calls this by its name after the last test slot. The widgets are destroyed here
    // while the QApplication still exists, which widgets need until their end.
    void cleanupTestCase() { m_forms.clear(); }
    // Qt Test pairs a slot with its data by the suffix "_data" and runs the slot once for each
    // row. Rename the two together, or the test loses its rows.
    void widgets_data();
    void widgets();
    void everyWidgetListed();
    void formWindows_data();
    void formWindows();
    void stacking_data();
    void stacking();
    void shownAndEnabled();
    void retranslateThroughCatalogue();
    void presetNameKeepsContext();
};

// The columns are declared in the order in which the values are streamed below, and their types
// must match both the values and the QFETCH lines in widgets(). A mismatch compiles and is
// reported when the test runs.
void TestVideoForms::widgets_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("properties");
    // One data row per widget, so a failing widget does not stop the others from being checked.
    for (const Row &row : Rows()) {
        // The tag, such as "SaveDlg/customLoc", names the row in the output and can be given on
        // the command line to run it alone. The C strings are converted because the columns hold
        // QString, and the streamed type has to be the column's.
        QTest::addRow("%s/%s", row.form, row.object)
            << QString::fromLatin1(row.form) << QString::fromLatin1(row.object) << QString::fromLatin1(row.className)
            << QString::fromLatin1(row.parent) << row.rect << QString::fromLatin1(row.font) << row.text
            << QString::fromLatin1(row.properties);
    }
}

// Class, parent, rectangle, font, text, size policy and the properties the
// row names, as setupUi left them.
void TestVideoForms::widgets()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    QFETCH(QString, font);
    QFETCH(QString, text);
    QFETCH(QString, properties);

    // The shared copy has no preset name, so setupUi has named the top widget after the form. That
    // is why the parent column can hold the form's name for widgets placed directly on it.
    QWidget *top = Top(form);
    QWidget *widget = nullptr;
    // findChildren searches at any depth, so the parent's name decides which match is meant. The
    // candidates are descendants of top, hence parentWidget() is not null.
    for (QWidget *candidate : top->findChildren<QWidget *>(object)) {
        if (candidate->parentWidget()->objectName() == parent)
            widget = candidate;
    }
    // Ends this row here if nothing was found, because the checks below use the pointer.
    QVERIFY2(widget, "no widget of that name under that parent");
    // Compares the exact class rather than using a cast, so a derived class would fail as well.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    // The form is never shown here, so this is the rectangle setupUi set, with no window manager
    // or screen involved.
    QCOMPARE(widget->geometry(), rect);
    QCOMPARE(ShownText(widget), text);

    if (!font.isEmpty()) {
        // Read from the end, because the family has a varying number of words. "Segoe UI Semibold
        // 10 bold underline" gives six parts: with underline the tail is 3, so the family is the
        // first three, the points are part 3 (10) and the weight is part 4 (bold). "Segoe UI 0 -"
        // gives four parts with a tail of 2: family "Segoe UI", points 0, weight "-".
        const QStringList parts = font.split(QLatin1Char(' '));
        const bool underline = parts.last() == QLatin1String("underline");
        const int tail = underline ? 3 : 2;
        const QString family = parts.mid(0, parts.size() - tail).join(QLatin1Char(' '));
        const int points = parts.at(parts.size() - tail).toInt();
        const QString weight = parts.at(parts.size() - tail + 1);
        QCOMPARE(widget->font().family(), family);
        // 0 in the table stands for a form that sets the family but no size. The expected size is
        // then taken from the application's default font, which differs between machines and so
        // can't be written as a number.
        QCOMPARE(widget->font().pointSize(), points > 0 ? points : QFont().pointSize());
        // Just bold or not bold is told apart here. "regular" and "-" both require bold() to be
        // false; the difference between them is a note for the reader of the table.
        QCOMPARE(widget->font().bold(), weight == QLatin1String("bold"));
        QCOMPARE(widget->font().underline(), underline);
    } else {
        // Size and weight are left unchecked for a widget without a font of its own.
        QCOMPARE(widget->font().family(), QFont().family());
    }

    // Without SkipEmptyParts an empty column would split into one empty word, which CheckProperty
    // would reject as unknown.
    const QStringList words = properties.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The slash marks the words that state a size policy. If the row has one, CheckProperty
    // compares the policy; otherwise fixed in both directions is the rule for these forms.
    const bool ownPolicy = std::any_of(words.begin(), words.end(), [](const QString &w) { return w.contains('/'); });
    if (!ownPolicy) {
        QCOMPARE(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(widget->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // CheckProperty changes nothing, so asking once for the verdict and again for the message
    // gives the same answer.
    for (const QString &word : words)
        QVERIFY2(CheckProperty(widget, word).isEmpty(), qPrintable(CheckProperty(widget, word)));
}

// The forms hold no widget beyond their tables.
void TestVideoForms::everyWidgetListed()
{
    // The opposite direction of widgets(): that test finds a row whose widget is missing, this one
    // a widget that has no row.
    for (const QString &form : kForms) {
        QStringList listed, built;
        for (const Row &row : Rows()) {
            if (form == QLatin1String(row.form))
                listed << QLatin1String(row.parent) + QLatin1Char('/') + QLatin1String(row.object);
        }
        // Entries are written as parent/object, for example "frame/label_3", the same way as in
        // the list above, so a widget moved to another parent shows up too.
        for (QWidget *widget : Top(form)->findChildren<QWidget *>()) {
            // Limits the search to children and grandchildren of the top widget, the two levels
            // the tables describe. A widget nested deeper would not be noticed here. For a direct
            // child the first condition is already true, so the top widget's own null parent is
            // not looked at.
            if (widget->parentWidget() == Top(form) || widget->parentWidget()->parentWidget() == Top(form)) {
                // Leaves out what Qt creates inside a text box. For the path boxes inside a frame
                // those parts are already too deep for the condition above; this keeps them out
                // for a text box placed directly on the form as well. An unnamed widget is not
                // skipped: it adds an entry like "frame/", which matches no row and fails the
                // test.
                if (!qobject_cast<QTextEdit *>(widget->parentWidget()) && !widget->objectName().startsWith("qt_"))
                    built << widget->parentWidget()->objectName() + QLatin1Char('/') + widget->objectName();
            }
        }
        // Both lists are sorted because the tree and the table have different orders. Duplicates
        // are kept, so a widget created twice makes the lists differ.
        listed.sort();
        built.sort();
        QCOMPARE(built, listed);
    }
}

// One row per form. String literals may be streamed into the QString columns, because Qt Test
// converts them. nearWhite is false for the main window alone, which is checked for its layout
// direction instead of a palette.
void TestVideoForms::formWindows_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("nearWhite");
    QTest::newRow("VideoRepairWin") << "VideoRepairWin" << QSize(850, 600) << "Kinoveld" << false;
    QTest::newRow("AdvancedRepair") << "AdvancedRepair" << QSize(530, 275) << "Kinoveld - Advance Repair" << true;
    QTest::newRow("CloseDlg") << "CloseDlg" << QSize(494, 176) << "Kinoveld - Exit" << true;
    QTest::newRow("RefDialog") << "RefDialog" << QSize(498, 174) << "Kinoveld - Sample Repaired" << true;
    QTest::newRow("ReferenceFileDlg") << "ReferenceFileDlg" << QSize(514, 232) << "Kinoveld - Sample Video" << true;
    QTest::newRow("SaveDlg") << "SaveDlg" << QSize(494, 177) << "Kinoveld - Save" << true;
    QTest::newRow("StopDialog") << "StopDialog" << QSize(498, 174) << "Kinoveld - Stop Repair" << true;
    QTest::newRow("repairFinishDialog") << "repairFinishDialog" << QSize(498, 174) << "Kinoveld - Repair Finished" << true;
}

// Name, size, fixed policy, title (the program and the dialog, no trailing blank),
// the dialogs' near-white palette; the main window's left-to-right direction.
void TestVideoForms::formWindows()
{
    QFETCH(QString, form);
    QFETCH(QSize, size);
    QFETCH(QString, title);
    QFETCH(bool, nearWhite);
    QWidget *top = Top(form);
    // Holds because Top() builds the form without a preset name. The preset case is tested in
    // presetNameKeepsContext.
    QCOMPARE(top->objectName(), form);
    QCOMPARE(top->size(), size);
    QCOMPARE(top->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(top->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // An exact comparison, so a trailing blank in the title would fail, unlike in the main
    // window's "label", whose text does end with one.
    QCOMPARE(top->windowTitle(), title);
    if (nearWhite) {
        // Base and Window are tested separately so that the failure shows which of the two roles
        // is off.
        QVERIFY(SamePaletteColour(top, QPalette::Base, QColor(250, 250, 250), kAllGroups));
        QVERIFY(SamePaletteColour(top, QPalette::Window, QColor(250, 250, 250), kAllGroups));
    } else {
        QCOMPARE(top->layoutDirection(), Qt::LeftToRight);
    }
}

// Each row lists the named children of one container from lowest to highest. The container is the
// form itself or a widget directly on it. The list must be complete, since it is compared as a
// whole. The dialogs whose single direct child is the frame have no row for the form itself.
void TestVideoForms::stacking_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("window") << "VideoRepairWin" << "VideoRepairWin" << QStringList{"AddFile_frame", "frame_2"};
    // label_3 has to be lowest here: it covers y 30 to 69 across the page, and the small buttons
    // such as MenuBtn_1 lie at y 40 to 59. Placed above them it would cover them and take their
    // mouse clicks.
    QTest::newRow("first page")
        << "VideoRepairWin" << "AddFile_frame"
        << QStringList{"label_3",        "AddFileBtn",     "RemoveBtn",     "RepairBtn",     "MainString_labl",
                       "chnageLoc_Labl", "ChnageLoc_Btn",  "Frame1_ListLabl_2", "label",    "logolabl",
                       "MenuBtn_1",      "HelpBtn_1",      "closeBtn",      "maximaBtn",     "MiniMaBtn",
                       "SelectAllBtn",   "UpdateBtn_1",    "SeperateLbl_1", "SeperateLbl_10", "AbutBtn_1",
                       "SeperateLbl_3",  "SeperateLbl_4",  "SeperateLbl_5", "comapany_logo", "label_5",
                       "pushButton",     "add_filebtn",    "label_6",       "label_7"};
    // Same rule as on the first page: label_4 is the wide strip at y 30 to 69, and BackBtn,
    // MenuBtn_2 and their neighbours lie on top of it.
    QTest::newRow("repair page")
        << "VideoRepairWin" << "frame_2"
        << QStringList{"label_4",          "Frame2_ListLabl",   "stopBtn",         "FileProgress",  "overAllProgess_2",
                       "FileNameLabl",     "OverAllProgessLabl", "referenceLinkBtn", "PreviewBtn",   "comapany_logo_2",
                       "logolabl_2",       "label_2",           "MenuBtn_2",       "AbutBtn_2",     "HelpBtn_2",
                       "MiniMiseBtn2",     "MaximiazeBtn_2",    "closeBtn_2",      "ChnageLoc_Btn_2", "MainString_labl_2",
                       "chnageLoc_Labl_2", "PercentLabl",       "BackBtn",         "UpdateBtn_2",   "SeperateLbl_2",
                       "saveBtn",          "Select_All",        "stringLabl",      "stringLabl_2",  "SeperateLbl_8",
                       "SeperateLbl_6",    "SeperateLbl_7"};
    // The frame spans the dialog and is a sibling of the buttons and texts, not their parent. It
    // must therefore stay lowest, or it would lie over them.
    QTest::newRow("advanced") << "AdvancedRepair" << "AdvancedRepair"
                              << QStringList{"frame", "String_label", "NextBtn", "cancle", "label", "LearnMoreLink"};
    QTest::newRow("advanced frame") << "AdvancedRepair" << "frame"
                                    << QStringList{"label_3", "label_8", "label_4", "label_2", "label_5"};
    // label_4 fills the bottom from y 125 to 172, and NoBtn and YesBtn lie within it at y 140 to
    // 164, so it has to come before both. Likewise label_8 comes before label_3, which sits on
    // that top strip.
    QTest::newRow("exit frame") << "CloseDlg" << "frame"
                                << QStringList{"label", "label_2", "label_4", "NoBtn", "label_5", "YesBtn", "label_8",
                                               "label_3", "label_6"};
    QTest::newRow("repaired frame") << "RefDialog" << "frame"
                                    << QStringList{"label_4", "label", "OkBtn", "label_2", "label_5", "label_8",
                                                   "label_3", "label_6"};
    QTest::newRow("sample") << "ReferenceFileDlg" << "ReferenceFileDlg"
                            << QStringList{"frame", "String_label", "RefBrowse_Btn", "RefRepairBtn", "cancle", "label"};
    QTest::newRow("sample frame") << "ReferenceFileDlg" << "frame"
                                  << QStringList{"label_3", "RefPath_Edit", "label_8", "label_4", "refe_CheckBox",
                                                 "label_2"};
    // cancle sits directly on the dialog while Save is inside the frame. Being above the frame
    // puts cancle above everything in it, including the bottom strip label_3 that starts at y 134.
    QTest::newRow("save") << "SaveDlg" << "SaveDlg" << QStringList{"frame", "LocBrowse_Btn", "cancle"};
    QTest::newRow("save frame") << "SaveDlg" << "frame"
                                << QStringList{"label_3", "RefPath_Edit", "label_8", "label_4", "defaultLoc",
                                               "customLoc", "Save", "label"};
    QTest::newRow("stop frame") << "StopDialog" << "frame"
                                << QStringList{"label_4", "label", "OkBtn", "label_2", "label_5", "OkBtn_2", "label_6",
                                               "label_8", "label_3", "label_7"};
    // lower_barlabel covers y 135 to 171 and OkBtn starts at y 140, so the button must come later.
    // referenceBtn ends at y 134, just above the bar, and does not depend on the order.
    QTest::newRow("finished") << "repairFinishDialog" << "repairFinishDialog"
                              << QStringList{"frame", "repairedLabl", "referenceBtn", "lower_barlabel", "OkBtn"};
    QTest::newRow("finished frame") << "repairFinishDialog" << "frame"
                                    << QStringList{"label", "label_2", "label_8", "label_3", "label_4"};
}

// The children order is the stacking order, lowest first.
void TestVideoForms::stacking()
{
    QFETCH(QString, form);
    QFETCH(QString, container);
    QFETCH(QStringList, order);
    QWidget *top = Top(form);
    // When the container column repeats the form's name, the top widget itself is meant. Otherwise
    // the search stays with direct children, so a widget of that name deeper down can't be picked
    // by mistake.
    QObject *parent = container == form ? top : top->findChild<QWidget *>(container, Qt::FindDirectChildrenOnly);
    // Stops before NamedChildren, which uses the pointer without a check.
    QVERIFY(parent);
    // Qt moves a widget within its parent's children list when raise() or lower() is called, so
    // this sees such calls as well as the order of creation.
    QCOMPARE(NamedChildren(parent), order);
}

// The form hides and disables nothing; the repair page is zero wide until
// the layout table sizes it.
void TestVideoForms::shownAndEnabled()
{
    for (const QString &form : kForms) {
        QWidget *top = Top(form);
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
                continue; // a text box's own scroll bars and their containers
            // isVisibleTo asks whether the widget would be visible if top were shown. isVisible()
            // would be false throughout, because the tests never show the forms.
            QVERIFY2(widget->isVisibleTo(top), qPrintable(form + '/' + widget->objectName()));
            // isEnabled() also takes the ancestors into account, so a disabled frame would be
            // reported through the widgets inside it.
            QVERIFY2(widget->isEnabled(), qPrintable(form + '/' + widget->objectName()));
        }
    }
    // The page counts as visible in the loop above although nothing of it can be seen: its width
    // is 0, not its visibility off. Code that opens the page has to give it a width.
    QCOMPARE(Top("VideoRepairWin")->findChild<QWidget *>("frame_2")->width(), 0);
}

// A catalogue that maps "Kinoveld " and the empty text: both reach the
// widgets, in each form's own context; a text set in code is gone after the
// call, and the title strips, which the forms give no text, keep theirs.
void TestVideoForms::retranslateThroughCatalogue()
{
    QTranslator catalogue;
    // The path comes from the environment variable, so whatever runs the tests has to set it to
    // the compiled catalogue. The test ends here if the file can't be loaded.
    QVERIFY(catalogue.load(qEnvironmentVariable("SX_VIDEO_FORMS_CATALOGUE")));
    // Built before the translator is installed, so a translated text found later must come from
    // the retranslate call and not from setupUi. They are private copies because their texts are
    // changed below.
    BuiltForm window = BuildForm("VideoRepairWin");
    BuiltForm finished = BuildForm("repairFinishDialog");
    BuiltForm exit = BuildForm("CloseDlg");
    auto *addButton = window.top->findChild<QPushButton *>("AddFileBtn");
    // Stands for a text that program code puts on a button. The form's own text for it is empty,
    // so retranslating must replace it.
    addButton->setText("Add");
    auto *strip = finished.top->findChild<QLabel *>("label_8");
    // The counterpart of the button above: retranslateUi does not touch this label, so the text
    // set here has to survive the call.
    strip->setText("Kinoveld ");
    // Installing a translator does not change texts that are already set. These top widgets are
    // plain Qt classes that do not react to the language change, so retranslate has to be called
    // explicitly.
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    window.retranslate();
    finished.retranslate();
    exit.retranslate();
    // Removed before the first comparison, because a failing QCOMPARE leaves the function at once.
    // The widgets hold finished strings, so their translated texts stay for the checks below.
    QCoreApplication::removeTranslator(&catalogue);

    QCOMPARE(window.top->windowTitle(), QStringLiteral("Kinoveld (Testsprache)"));
    // The label keeps its trailing blank while the title above has none, so the two are compared
    // with different strings.
    QCOMPARE(window.top->findChild<QLabel *>("label")->text(), QStringLiteral("Kinoveld (Testsprache) "));
    // The catalogue's entry for the empty text has replaced "Add". This shows that empty texts are
    // looked up like the others, which also gives the picture label label_3 and the progress bar
    // format a translation.
    QCOMPARE(addButton->text(), QStringLiteral("[leer]"));
    QCOMPARE(window.top->findChild<QLabel *>("label_3")->text(), QStringLiteral("[leer]"));
    QCOMPARE(window.top->findChild<QProgressBar *>("FileProgress")->format(), QStringLiteral("[leer]"));
    // A text for which the catalogue offers no other wording falls back to its source text.
    QCOMPARE(window.top->findChild<QCheckBox *>("SelectAllBtn")->text(), QStringLiteral("Select All"));
    QCOMPARE(finished.top->windowTitle(), QStringLiteral("Kinoveld - Fertig"));
    // Empty here, although the empty text was translated in the main window: the entry belongs to
    // that form's context and must not reach this dialog.
    QCOMPARE(finished.top->findChild<QPushButton *>("OkBtn")->text(), QString());
    QCOMPARE(strip->text(), QStringLiteral("Kinoveld "));
    // The source text of this label is "TextLabel" in the table above, so the new text shows that
    // the exit dialog was looked up in its own context.
    QCOMPARE(exit.top->findChild<QLabel *>("label_6")->text(), QStringLiteral("Linie"));
    // A title strip again, this time one that nobody gave a text: it stays empty.
    QCOMPARE(exit.top->findChild<QLabel *>("label_8")->text(), QString());

    // Without the catalogue the code text is gone all the same.
    addButton->setText("Add");
    // With the translator gone the same call sets the source texts again. The button becomes empty
    // rather than keeping "Add", so code that sets such texts has to set them again after each
    // retranslateUi.
    window.retranslate();
    QCOMPARE(addButton->text(), QString());
    QCOMPARE(window.top->windowTitle(), QStringLiteral("Kinoveld"));
}

// A top-level widget named before setupUi keeps its name; the texts still
// come from the form's own context.
void TestVideoForms::presetNameKeepsContext()
{
    QTranslator catalogue;
    QVERIFY(catalogue.load(qEnvironmentVariable("SX_VIDEO_FORMS_CATALOGUE")));
    // Installed before the forms are built, unlike in the test above, so the texts checked here
    // are those that setupUi itself sets.
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    // The preset names differ from the form names on purpose. If the translation context were
    // taken from the object name, the lookup would miss and the titles below would stay
    // untranslated.
    BuiltForm window = BuildForm("VideoRepairWin", "VideoRepairWindow");
    BuiltForm stop = BuildForm("StopDialog", "StopDlg");
    // As above, removed before the comparisons so that a failing one can't leave it active for
    // other tests.
    QCoreApplication::removeTranslator(&catalogue);
    QCOMPARE(window.top->objectName(), QStringLiteral("VideoRepairWindow"));
    QCOMPARE(window.top->windowTitle(), QStringLiteral("Kinoveld (Testsprache)"));
    QCOMPARE(stop.top->objectName(), QStringLiteral("StopDlg"));
    QCOMPARE(stop.top->windowTitle(), QStringLiteral("Kinoveld - Stopp"));
}

// Provides main(), which creates the QApplication before the test object, as widgets require. The
// .moc include belongs after the class because a Q_OBJECT class defined in a .cpp file needs its
// generated code compiled into the same file.
QTEST_MAIN(TestVideoForms)
#include "tst_video_forms.moc"
