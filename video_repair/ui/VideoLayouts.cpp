/*
 * Supplies the unscaled rectangles that the main window and its dialogs are laid out by. For the
 * main window, MainWindow picks a fill function by language number; the fill writes the complete
 * English rows first and then overwrites single rows by widget name through Put. The dialog
 * functions return a finished table in one step, and where a text needs more room they choose
 * between two rectangles with GermanRows or a language test of their own. Nothing is kept between
 * calls, and multiplying by the scale is left to whoever applies the table.
 */
#include "video_repair/ui/VideoLayouts.h"

#include "core/StartupChoices.h"
#include "ui/about_box/AboutBoxParts.h"

namespace videolayouts {

namespace {

// The dialogs' two sets of rows.
bool GermanRows(int language)
{
    // Serves the dialogs alone; the main window makes the same split through its table of fill
    // functions, so moving a language to the other set means changing both places. A number that
    // is no known language falls to default and gets the English rows.
    switch (language) {
    case LanguageDE:
    case LanguageFR:
    case LanguageIT:
    case LanguageES:
    case LanguageDU:
    case LanguageBR: return true;
    default: return false;
    }
}

// Replaces the rectangle of a row that is already in the table. A name that is not found changes
// nothing and adds no row, so a misspelt name goes unnoticed, and a row left out by EnglishRows
// stays out.
void Put(LayoutTable &table, const char *name, const QRect &rect)
{
    for (LayoutPlace &place : table.places) {
        if (qstrcmp(place.name, name) == 0) {
            place.rect = rect;
            return;
        }
    }
}

// Writes the base set that the other languages start from, covering the widgets of both pages.
// Assigning places drops whatever the table held before, so this has to run ahead of the Put
// calls; the table's size is not touched.
void EnglishRows(LayoutTable &table, int optionShowAsDisabled)
{
    // Only the value 1 leaves the two More Tools rows out; 0, 2 or a negative number keeps them.
    const bool moreTools = optionShowAsDisabled != 1;
    table.places = {
        {"AddFile_frame", QRect(0, 0, 850, 600)},
        {"AbutBtn_1", QRect(115, 40, 20, 20)},
        {"AddFileBtn", QRect(24, 455, 28, 28)},
        {"pushButton", QRect(710, 550, 117, 32)},
        {"add_filebtn", QRect(301, 210, 251, 251)},
        {"ChnageLoc_Btn", QRect(170, 570, 71, 21)},
        {"Frame1_ListLabl_2", QRect(50, 120, 141, 16)},
        {"HelpBtn_1", QRect(145, 40, 20, 20)},
        {"MainString_labl", QRect(50, 550, 421, 21)},
        {"MenuBtn_1", QRect(22, 40, 20, 20)},
        {"MiniMaBtn", QRect(760, 1, 44, 29)},
        {"RemoveBtn", QRect(52, 455, 28, 28)},
        {"RepairBtn", QRect(710, 545, 117, 32)},
        {"SelectAllBtn", QRect(22, 180, 120, 17)},
        {"SeperateLbl_1", QRect(57, 42, 1, 16)},
    };
    // The separator belongs to the button added at the end: the button covers x 720 to 739, the
    // line stands at 750 and the logo starts at 757.
    if (moreTools)
        table.places.push_back({"SeperateLbl_10", QRect(750, 42, 1, 16)});
    // The remaining rows wait in a second list because the optional separator goes in between,
    // which one initializer list could not express.
    const std::vector<LayoutPlace> rest = {
        {"SeperateLbl_3", QRect(102, 42, 1, 16)},
        {"SeperateLbl_4", QRect(177, 42, 1, 16)},
        {"SeperateLbl_5", QRect(222, 42, 1, 16)},
        {"UpdateBtn_1", QRect(190, 40, 20, 20)},
        {"chnageLoc_Labl", QRect(50, 570, 118, 21)},
        {"closeBtn", QRect(805, 1, 44, 29)},
        {"label", QRect(332, 1, 190, 25)},
        {"label_5", QRect(275, 120, 350, 40)},
        {"label_6", QRect(22, 90, 350, 30)},
        {"label_7", QRect(22, 118, 780, 40)},
        {"label_3", QRect(1, 30, 848, 40)},
        {"logolabl", QRect(12, 5, 24, 24)},
        {"maximaBtn", QRect(760, 2, 45, 25)},
        {"frame_2", QRect(0, 0, 850, 600)},
        {"AbutBtn_2", QRect(141, 40, 20, 20)},
        {"BackBtn", QRect(22, 40, 20, 20)},
        {"ChnageLoc_Btn_2", QRect(170, 550, 71, 21)},
        {"FileNameLabl", QRect(22, 523, 572, 20)},
        {"FileProgress", QRect(22, 545, 561, 21)},
        {"Frame2_ListLabl", QRect(22, 118, 141, 20)},
        {"HelpBtn_2", QRect(171, 40, 20, 20)},
        {"MainString_labl_2", QRect(22, 533, 421, 21)},
        {"MaximiazeBtn_2", QRect(760, 2, 45, 25)},
        {"MenuBtn_2", QRect(52, 40, 20, 20)},
        {"MiniMiseBtn2", QRect(760, 1, 45, 29)},
        {"OverAllProgessLabl", QRect(22, 470, 141, 16)},
        {"PercentLabl", QRect(590, 490, 46, 20)},
        {"PreviewBtn", QRect(710, 470, 117, 32)},
        {"SeperateLbl_2", QRect(82, 42, 1, 16)},
        {"SeperateLbl_6", QRect(128, 42, 1, 16)},
        {"SeperateLbl_7", QRect(201, 42, 1, 16)},
        {"SeperateLbl_8", QRect(246, 42, 1, 16)},
        {"UpdateBtn_2", QRect(216, 40, 20, 20)},
        {"chnageLoc_Labl_2", QRect(50, 550, 121, 21)},
        {"closeBtn_2", QRect(805, 1, 44, 29)},
        {"label_2", QRect(332, 1, 190, 25)},
        {"comapany_logo", QRect(757, 36, 72, 26)},
        {"comapany_logo_2", QRect(757, 36, 72, 26)},
        {"label_4", QRect(1, 30, 848, 40)},
        {"logolabl_2", QRect(22, 5, 24, 24)},
        {"overAllProgess_2", QRect(22, 490, 561, 23)},
        {"referenceLinkBtn", QRect(650, 115, 151, 31)},
        {"stopBtn", QRect(710, 545, 117, 32)},
        {"saveBtn", QRect(680, 545, 152, 32)},
        {"stringLabl", QRect(22, 80, 321, 21)},
        {"stringLabl_2", QRect(22, 101, 743, 40)},
        {"Select_All", QRect(22, 150, 150, 17)},
    };
    table.places.insert(table.places.end(), rest.begin(), rest.end());
    if (moreTools)
        table.places.push_back({"MoreToolBtn", QRect(720, 40, 20, 20)});
}

// German and the languages whose texts run as long.
void LongTextRows(LayoutTable &table, int optionShowAsDisabled)
{
    // The full English set must be there first, since Put can only change rows that exist. The
    // rows not named below keep their English rectangles.
    EnglishRows(table, optionShowAsDisabled);
    Put(table, "pushButton", QRect(705, 550, 130, 32));
    Put(table, "SelectAllBtn", QRect(22, 180, 150, 17));
    Put(table, "label_5", QRect(200, 120, 600, 40));
    Put(table, "label_7", QRect(22, 118, 760, 40));
    // The button grows to the left: its right edge moves from 680 + 152 = 832 to 620 + 210 = 830,
    // so the longer text still ends inside the 850 pixel window.
    Put(table, "saveBtn", QRect(620, 545, 210, 32));
    Put(table, "stringLabl", QRect(22, 80, 511, 21));
    Put(table, "Select_All", QRect(22, 150, 150, 17));
}

} // namespace

// The fill functions share one signature so that MainWindow can hold them in an array. Each can
// also be called on a table that was filled before, because the base rows replace the old ones.
void SetEnglishGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    EnglishRows(table, optionShowAsDisabled);
}

void SetGermanGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    LongTextRows(table, optionShowAsDisabled);
}

void SetFrenchGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    LongTextRows(table, optionShowAsDisabled);
}

void SetItalianGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    LongTextRows(table, optionShowAsDisabled);
}

void SetSpanishGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    LongTextRows(table, optionShowAsDisabled);
}

// English rows with a wider pushButton, as in the long-text set, but a SelectAllBtn of 70 pixels
// instead of 120, and a taller stringLabl_2 (50 instead of 40).
void SetJapaneseGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    EnglishRows(table, optionShowAsDisabled);
    Put(table, "pushButton", QRect(705, 550, 130, 32));
    Put(table, "SelectAllBtn", QRect(22, 180, 70, 17));
    Put(table, "label_5", QRect(305, 120, 350, 40));
    Put(table, "label_7", QRect(22, 118, 750, 40));
    Put(table, "stringLabl_2", QRect(22, 101, 790, 50));
}

void SetChineseGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    EnglishRows(table, optionShowAsDisabled);
    // The two title icons swap their x positions.
    Put(table, "logolabl", QRect(22, 5, 24, 24));
    Put(table, "logolabl_2", QRect(12, 5, 24, 24));
    Put(table, "SeperateLbl_2", QRect(82, 42, 1, 22));
    // These three rows move together: label_6 goes down by 10 and now ends at 100 + 30 = 130,
    // exactly where label_7 begins. Changing one height or y position means checking the next row.
    Put(table, "label_5", QRect(280, 120, 350, 20));
    Put(table, "label_6", QRect(22, 100, 350, 30));
    Put(table, "label_7", QRect(22, 130, 750, 40));
}

// Differs from English only in the two title labels, 200 pixels wide instead of 190. It is also
// the fallback of MainWindow, so a change here shows as well when no valid language is set.
void SetKoreanGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    EnglishRows(table, optionShowAsDisabled);
    Put(table, "label", QRect(332, 1, 200, 25));
    Put(table, "label_2", QRect(332, 1, 200, 25));
}

void SetDutchGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    LongTextRows(table, optionShowAsDisabled);
}

void SetBrazilGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    LongTextRows(table, optionShowAsDisabled);
}

void SetHindiGeometry(LayoutTable &table, int optionShowAsDisabled)
{
    EnglishRows(table, optionShowAsDisabled);
}

// Returns the complete table, size included. The fill functions write places only, so the size set
// here survives them; it matches the 850 x 600 of the two page frames.
LayoutTable MainWindow(int language, int optionShowAsDisabled)
{
    using Fill = void (*)(LayoutTable &, int);
    // Indexed by the language number, so the order must follow the language constants. If
    // kLanguageCount grows without a new entry, the last element is a null pointer that passes the
    // range check below and is then called.
    static const Fill fills[kLanguageCount] = {
        SetEnglishGeometry, SetGermanGeometry,   SetFrenchGeometry, SetItalianGeometry,
        SetSpanishGeometry, SetJapaneseGeometry, SetChineseGeometry, SetKoreanGeometry,
        SetDutchGeometry,   SetBrazilGeometry,   SetHindiGeometry,
    };
    LayoutTable table;
    table.size = QSize(850, 600);
    // Both ends are checked before indexing: -1 and kLanguageCount itself go to the Korean rows, 0
    // takes the first entry.
    const Fill fill = language >= 0 && language < kLanguageCount ? fills[language] : SetKoreanGeometry;
    fill(table, optionShowAsDisabled);
    return table;
}

// The scale argument is accepted but not read, so the result is the same at every scale. Six rows
// and the link change with GermanRows; the remaining ones are shared.
LayoutTable AdvancedRepairDlg(int language, float)
{
    const bool german = GermanRows(language);
    // Below the advice, left in the row of the buttons: never over the text.
    const QPoint link = german ? QPoint(97, 238) : QPoint(110, 240);
    // The text label must end above the link and the buttons. In the long-text set it ends at 35 +
    // 201 = 236 with the buttons at 238, in the English set at 55 + 170 = 225 with the buttons at
    // 240. Moving either row means checking this sum again.
    return {QSize(510, 275),
            {{"frame", QRect(0, 0, 510, 275)},
             {"NextBtn", german ? QRect(300, 238, 96, 29) : QRect(310, 240, 90, 26)},
             {"cancle", german ? QRect(405, 238, 96, 29) : QRect(410, 240, 90, 26)},
             {"LearnMoreLink", QRect(link, german ? QSize(120, 26) : QSize(90, 26))},
             {"label", german ? QRect(97, 35, 400, 201) : QRect(110, 55, 391, 170)},
             {"label_8", QRect(1, 1, 508, 25)},
             {"label_3", QRect(1, 232, 508, 40)},
             {"label_2", german ? QRect(8, 50, 85, 99) : QRect(12, 50, 90, 99)},
             {"label_5", german ? QRect(1, 27, 508, 1) : QRect(1, 26, 508, 1)}}};
}

// Only the question text varies. It starts at x 102, clear of label_5, which ends at 20 + 66 = 86,
// and even the taller form ends at 55 + 50 = 105, above label_4 at 125.
LayoutTable CloseApplicationDlg(int language)
{
    return {QSize(494, 176),
            {{"frame", QRect(1, 0, 493, 175)},
             {"NoBtn", QRect(391, 136, 88, 25)},
             {"YesBtn", QRect(291, 136, 88, 25)},
             {"label_2", GermanRows(language) ? QRect(102, 55, 300, 50) : QRect(102, 55, 280, 41)},
             {"label_3", QRect(10, 2, 24, 24)},
             {"label_4", QRect(1, 125, 491, 48)},
             {"label_5", QRect(20, 45, 66, 66)},
             {"label_6", QRect(1, 26, 491, 1)},
             {"label_8", QRect(1, 2, 491, 25)}}};
}

// The check box text sets the limit here: in the long-text set it reaches 30 + 471 = 501, just
// inside the right edge of RefBrowse_Btn at 401 + 101 = 502.
LayoutTable ReferenceFileDlg(int language)
{
    const bool german = GermanRows(language);
    return {QSize(514, 232),
            {{"RefBrowse_Btn", QRect(401, 80, 101, 25)},
             {"RefRepairBtn", QRect(296, 193, 96, 29)},
             {"String_label", QRect(24, 45, 381, 21)},
             {"cancle", german ? QRect(405, 193, 96, 29) : QRect(404, 193, 96, 29)},
             {"frame", QRect(0, 0, 513, 231)},
             {"RefPath_Edit", QRect(30, 80, 351, 22)},
             {"label_3", QRect(1, 185, 510, 45)},
             {"label_4", QRect(10, 2, 24, 24)},
             {"label_8", QRect(1, 1, 511, 25)},
             {"label_2", QRect(1, 27, 511, 1)},
             {"label", german ? QRect(30, 43, 421, 21) : QRect(30, 43, 321, 21)},
             {"refe_CheckBox", german ? QRect(30, 140, 471, 27) : QRect(30, 140, 401, 27)}}};
}

// The language is ignored, so one set of rows has to hold the text of every language. label_2 ends
// at 63 + 61 = 124, one pixel above label_4.
LayoutTable ReferenceRepairedDlg(int)
{
    return {QSize(498, 174),
            {{"frame", QRect(0, 0, 497, 173)},
             {"OkBtn", QRect(395, 135, 90, 26)},
             {"label", QRect(90, 40, 351, 41)},
             {"label_2", QRect(122, 63, 321, 61)},
             {"label_6", QRect(1, 27, 495, 1)},
             {"label_3", QRect(13, 2, 24, 24)},
             {"label_4", QRect(1, 125, 495, 47)},
             {"label_5", QRect(30, 45, 66, 66)},
             {"label_8", QRect(1, 2, 495, 25)}}};
}

// defaultLoc and customLoc widen to 401 for long texts and then reach 90 + 401 = 491 of 494. The
// path field keeps its width, since it must end (110 + 261 = 371) before the browse button at 380.
LayoutTable SaveDlgClass(int language)
{
    const bool german = GermanRows(language);
    return {QSize(494, 177),
            {{"LocBrowse_Btn", QRect(380, 100, 101, 25)},
             {"cancle", QRect(388, 140, 96, 29)},
             {"Save", QRect(283, 140, 96, 29)},
             {"frame", QRect(1, 0, 492, 176)},
             {"RefPath_Edit", QRect(110, 100, 261, 25)},
             {"label_3", QRect(1, 134, 490, 41)},
             {"label", QRect(1, 27, 490, 1)},
             {"label_4", QRect(14, 2, 24, 24)},
             {"label_8", QRect(1, 1, 490, 25)},
             {"defaultLoc", german ? QRect(90, 40, 401, 30) : QRect(90, 40, 281, 30)},
             {"customLoc", german ? QRect(90, 70, 401, 30) : QRect(90, 70, 241, 30)}}};
}

LayoutTable StopDlg(int language)
{
    const bool japanese = language == LanguageJA;
    // Two separate adjustments that do not follow GermanRows: Japanese and Korean put label_2 one
    // pixel lower, while only Japanese widens label_6. Korean therefore gets y 41 with width 341,
    // Japanese y 41 with width 350, and German the same rows as English.
    const bool lower = japanese || language == LanguageKO;
    return {QSize(498, 174),
            {{"frame", QRect(0, 1, 497, 173)},
             {"OkBtn", QRect(396, 135, 90, 26)},
             {"OkBtn_2", QRect(296, 135, 90, 26)},
             {"label", QRect(160, 40, 281, 41)},
             {"label_2", QRect(107, lower ? 41 : 40, 301, 41)},
             {"label_3", QRect(10, 2, 24, 24)},
             {"label_4", QRect(1, 123, 494, 48)},
             {"label_5", QRect(20, 42, 66, 66)},
             {"label_6", QRect(107, 75, japanese ? 350 : 341, 41)},
             {"label_7", QRect(1, 27, 495, 1)},
             {"label_8", QRect(1, 2, 495, 25)}}};
}

// Only repairedLabl depends on the language, 60 pixels high instead of 45 so that a long sentence
// can wrap further. referenceBtn ends at 107 + 28 = 135, where lower_barlabel starts, so it cannot
// move down without covering the bar.
LayoutTable repairFinishDialog(int language)
{
    return {QSize(498, 174),
            {{"frame", QRect(0, 0, 497, 173)},
             {"OkBtn", QRect(401, 140, 90, 26)},
             {"label", QRect(130, 80, 261, 31)},
             {"label_2", QRect(25, 50, 66, 66)},
             {"label_3", QRect(10, 2, 24, 24)},
             {"label_4", QRect(1, 27, 493, 1)},
             {"label_8", QRect(2, 2, 493, 25)},
             {"lower_barlabel", QRect(2, 135, 494, 37)},
             {"referenceBtn", QRect(128, 107, 151, 28)},
             {"repairedLabl", GermanRows(language) ? QRect(107, 65, 320, 60) : QRect(107, 65, 320, 45)}}};
}

} // namespace videolayouts
