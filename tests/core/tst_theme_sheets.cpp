// The themed style sheets, compared with texts written out by hand: one
// golden text per form and group, then every one of the 116 strings parsed
// back for its colours against the colour table, and the scaled sizes.
#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Composes the scaled strings at a scale.
void ComposeAt(float scale)
{
    // The scale has to be set first, because the ScrollBarStyleSheet constructor uses it while it
    // writes the scaled strings into gApp.ThemeStyleStrings. The composer itself is gone at the
    // end of the function; the texts stay in gApp, where Sheet finds them, until the next call
    // writes them anew.
    gApp.UiScale = scale;
    ScrollBarStyleSheet composer;
}

// Strings are numbered from 1 to 116 and the number is the index itself, with no shift and no
// range check. The reference points into the shared array, so a test that compares before and
// after has to take a copy first.
const QString &Sheet(int number)
{
    return gApp.ThemeStyleStrings[size_t(number)];
}

// --- Hand-written pieces of the golden texts ------------------------------------------

const char *const kVerticalLines =
    "QScrollBar::sub-line:vertical {border: 0px;background-color: transparent;height: 0px;    subcontrol-position: "
    "top;    subcontrol-origin: margin;}QScrollBar::add-line:vertical {border: 0px;    background-color: "
    "transparent;    height: 0px;    subcontrol-position: bottom;subcontrol-origin: margin;}"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {background: none;}";
// Like the vertical lines above, this piece has no size that scales, so the golden texts at 1.0,
// 1.25 and 1.5 can share it. The horizontal sub-line and add-line rules are not part of it because
// their width does scale: 4px at 1.0 is 5px at 1.25.
const char *const kHorizontalPagesAndCorner =
    "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none;}"
    "QAbstractScrollArea::corner { background: transparent;}";

// Builds the six check-box rules that tree and list sheets have in common: checked, unchecked and
// indeterminate, each followed by its hover rule. Their order counts, as the golden texts are
// compared character by character.
QString CheckBoxes(const char *selector, const char *folder)
{
    // One arg call with two texts fills every %1 and %2 in a single pass, so nothing in the
    // selector can be taken for a marker when the folder is put in.
    return QStringLiteral(
               "%1::indicator:checked {image: url(:/images/Res/%2/img_SelectResultCheckBox.png);}"
               "%1::indicator:checked:hover {image: url(:/images/Res/%2/img_SelectResultCheckBoxHover.png);}"
               "%1::indicator:unchecked {image: url(:/images/Res/%2/img_UnSelectResultCheckBox.png);}"
               "%1::indicator:unchecked:hover {image: url(:/images/Res/%2/img_UnSelectResultCheckBoxHover.png);}"
               "%1::indicator:indeterminate {image: url(:/images/Res/%2/img_PartiallyResultCheckBox.png);}"
               "%1::indicator:indeterminate:hover {image: url(:/images/Res/%2/img_PartiallyResultCheckBoxHover.png);}")
        .arg(QLatin1String(selector), QLatin1String(folder));
}

// --- The colour table ------------------------------------------------------------------

using Colours = QStringList;

// The two stops of a gradient, in the order they stand in the text. With one argument both stops
// are that colour, so G("#393939") lists it twice, because the sheet names it twice. The form that
// begins with a border of 0px, such as string 16, has just these two colours as well and uses the
// same helper.
Colours G(const char *a, const char *b = nullptr)
{
    return {QLatin1String(a), QLatin1String(b ? b : a)};
}
// A label sheet writes its one flat colour as a gradient from that colour to itself, so the search
// finds it twice.
Colours L(const char *c)
{
    return {QLatin1String(c), QLatin1String(c)};
}
// A scroll sheet: the vertical track when there is one, the handle, hover
// and pressed, the horizontal track when there is one, then the handle,
// hover and pressed again.
Colours Scroll(const char *verticalTrack, const char *handle, const char *hover, const char *horizontalTrack)
{
    Colours c;
    // An empty text, not a null pointer, says that there is no track: the first character is read
    // without a null check. The colour is then left out of the list altogether, as the comparison
    // goes by position. Two tracks give 8 colours, one track gives 7 and none gives 6.
    if (*verticalTrack)
        c << QLatin1String(verticalTrack);
    // Hover is listed twice because the hover rule and the pressed rule use the same colour.
    c << QLatin1String(handle) << QLatin1String(hover) << QLatin1String(hover);
    if (*horizontalTrack)
        c << QLatin1String(horizontalTrack);
    c << QLatin1String(handle) << QLatin1String(hover) << QLatin1String(hover);
    return c;
}
// A tree string: the section's background, border, text and background,
// the tree rule's colours, both selected-item rules and the tool tip.
Colours Tree(const char *sectionBackground, const char *border, const char *text, const Colours &tree,
             const Colours &selected, const char *tipText, const char *tipBackground)
{
    // The section's background stands twice in its rule, as background-color before the border and
    // as background after the text colour. The selected colours are added twice, for the active
    // and the inactive rule. String 99 so comes to 4 + 5 + 2 + 2 + 2 = 15 colours, and string 103,
    // whose tree part is empty, to 10.
    return Colours{QLatin1String(sectionBackground), QLatin1String(border), QLatin1String(text),
                   QLatin1String(sectionBackground)}
           + tree + selected + selected + Colours{QLatin1String(tipText), QLatin1String(tipBackground)};
}

// Maps each string number to its colours in order of appearance. Every number from 1 to 116 needs
// an entry, even an empty one, because everyStringsColours checks the size of the table before it
// looks anything up. Nothing here is taken from gApp, so a colour changed there has to be changed
// here as well.
QMap<int, Colours> ColourTable()
{
    QMap<int, Colours> t;
    t[1] = G("#4D859B");
    t[2] = G("#596B9F");
    t[3] = G("#699091");
    t[4] = G("#3A3A3A");
    t[5] = G("#F6F7F9");
    t[6] = G("#758D57");
    t[7] = L("#495C8E");
    t[8] = L("#2A2A2A");
    t[9] = L("#B7B7B7");
    t[10] = G("#393939", "#2A2A2A");
    t[11] = G("#393939");
    t[12] = L("#363535");
    t[13] = G("#FFFFFF");
    t[14] = G("#FFFFFF");
    t[15] = L("#F7F7F7");
    t[16] = G("#212121", "#191818");
    // Three colours, since this string has a visible border whose colour comes before the two
    // stops.
    t[17] = Colours{"#D1D7E1", "#F6F7F9", "#F6F7F9"};
    t[18] = G("#A188B3", "#5D6089");
    t[19] = G("#5EB9B1", "#4D5F83");
    t[20] = G("#95AC8B", "#4785BF");
    t[21] = G("#AC89D1", "#5B5886");
    t[22] = G("#869E63", "#596844");
    t[23] = G("#7E9BCA", "#515B89");
    t[24] = G("#D1827C", "#5A537B");
    t[25] = G("#31A7BB", "#3B557F");
    t[26] = G("#CA83A4", "#595C88");
    t[27] = G("#4992C8", "#184E75");
    // From here to 54 the strings go in threes: a gradient of two colours, a flat one in the first
    // of them, and a label colour. String 28 runs from #907BA9 to #404575, 29 stays at #907BA9,
    // and 30 is the label with #86729D.
    t[28] = G("#907BA9", "#404575");
    t[29] = G("#907BA9");
    t[30] = L("#86729D");
    t[31] = G("#4FADA8", "#3B4274");
    t[32] = G("#4FADA8");
    t[33] = L("#499F9C");
    t[34] = G("#C87973", "#3A4172");
    t[35] = G("#C87973");
    t[36] = L("#B7706C");
    t[37] = G("#6D8DBD", "#3B4172");
    t[38] = G("#6D8DBD");
    t[39] = L("#6481AE");
    t[40] = G("#8EA47E", "#2F70AF");
    t[41] = G("#8EA47E");
    t[42] = L("#819879");
    t[43] = G("#9C7ACA", "#3D4274");
    t[44] = G("#9C7ACA");
    t[45] = L("#9071BC");
    t[46] = G("#6B804E", "#465431");
    t[47] = G("#6B804E");
    t[48] = L("#657949");
    t[49] = G("#259DB0", "#2D3A66");
    t[50] = G("#259DB0");
    t[51] = L("#228FA2");
    t[52] = G("#B96F94", "#3B4171");
    t[53] = G("#B96F94");
    t[54] = L("#AC678A");
    // Strings 55 and 56, like 88 and 90, are empty, which everyStringsColours checks separately.
    // Their empty lists keep the table at 116 entries.
    t[55] = Colours();
    t[56] = Colours();
    t[57] = L("#6681B3");
    t[58] = G("#226FA8", "#103754");
    t[59] = G("#226FA8");
    t[60] = L("#1F679B");
    // From here to 76 the strings go in fours: one gradient of its own, then a group of three as
    // in 28 to 54. For 61 to 64 that is #65AAA5 to #3F7774, then #509793 to #175A52, then #509793
    // flat, then the label's #4B8B87.
    t[61] = G("#65AAA5", "#3F7774");
    t[62] = G("#509793", "#175A52");
    t[63] = G("#509793");
    t[64] = L("#4B8B87");
    t[65] = G("#A59CD2", "#7493C4");
    t[66] = G("#988EC0", "#6888B9");
    t[67] = G("#988EC0");
    t[68] = L("#9390C5");
    t[69] = G("#9FC48B", "#2C7565");
    t[70] = G("#99BC85", "#256558");
    t[71] = G("#99BC85");
    t[72] = L("#87AE7E");
    t[73] = G("#744B3F", "#496B6D");
    t[74] = G("#5C3B32", "#3B5556");
    t[75] = G("#5C3B32");
    t[76] = L("#553932");
    // With both tracks given, the list is #323131, #9A9A9C and #D4D4D4 twice, and then the same
    // four again for the horizontal bar.
    t[77] = Scroll("#323131", "#9A9A9C", "#D4D4D4", "#323131");
    t[78] = Scroll("#F7F7F7", "#9A9A9C", "#D4D4D4", "#323131");
    // No vertical track here, so the list starts with the handle and the horizontal track comes
    // fourth: seven colours in all.
    t[79] = Scroll("", "#8E8E8E", "#AEAEAE", "#EFF0F1");
    t[80] = Scroll("#FFFFFF", "#8E8E8E", "#AEAEAE", "#EFF0F1");
    t[81] = Scroll("", "#6DCBBB", "#8BDCCF", "");
    t[82] = Scroll("", "#A6BAEE", "#C8D8FF", "#2D3565");
    t[83] = Scroll("#E2C8D6", "#CB97B8", "#B16C97", "#5E4D7A");
    t[84] = Scroll("", "#6DCBBB", "#8BDCCF", "");
    t[85] = Scroll("#86976D", "#697853", "#536041", "#86976D");
    t[86] = Scroll("#B7AEDE", "#9F8AC9", "#433267", "#56518B");
    t[87] = Scroll("#F7F7F7", "#D69A98", "#E2BDBC", "#F7F7F7");
    t[88] = Colours();
    t[89] = Scroll("", "#6DCBBB", "#8BDCCF", "");
    t[90] = Colours();
    // These three have the colours of 77, which must be filled in before this line. Reading t[77]
    // earlier would create an empty entry and hand on an empty list.
    t[91] = t[92] = t[93] = t[77];
    t[94] = Scroll("#6FA57E", "#78B488", "#88C99A", "#6FA57E");
    // The vertical track of this sheet is a gradient, so its two stops go in front and Scroll is
    // told that there is no vertical track: 2 + 7 = 9 colours. A track passed to Scroll as well
    // would add a tenth that the text does not have.
    t[95] = Colours{"#4D8367", "#336F5D"} + Scroll("", "#78B488", "#88C99A", "#6FA57E");
    t[96] = Scroll("#8D95C9", "#B2B2E6", "#ACB7FB", "#8D95C9");
    t[97] = Scroll("", "#9E9992", "#BFB5A7", "");
    t[98] = Scroll("", "#A0D0F3", "#3EAEFF", "");
    // In the order of the QTreeView rule: background, alternate background, selection background,
    // text and border. Strings 99 and 100 share the list.
    const Colours lightTree{"#FFFFFF", "#F4F5F6", "#C3CCDA", "#000000", "#C5C8CF"};
    t[99] = Tree("rgb(80,80,80)", "#979797", "#D5D5D5", lightTree, {"#C3CCDA", "#000000"}, "#000000", "#FFFFFF");
    t[100] = t[99];
    t[101] = Tree("rgb(32,32,32)", "#3D3D3D", "#9A9A9C", {"#323131", "#3A3A3A", "#285BB7", "#DBDBDB"},
                  {"#285BB7", "#FFFFFF"}, "#000000", "#FFFFFF");
    // One tree colour more than 101. The tree rule of 101 ends in a border of none, which has no
    // colour, while this list ends with #3D3D3D.
    t[102] = Tree("rgb(32,32,32)", "#3D3D3D", "#9A9A9C", {"#323131", "#3A3A3A", "#285BB7", "#DBDBDB", "#3D3D3D"},
                  {"#285BB7", "#FFFFFF"}, "#000000", "#FFFFFF");
    // The empty list stands for the missing QTreeView rule; the selected-item colours follow the
    // section's straight away.
    t[103] = Tree("rgb(81,102,155)", "#7A8FC4", "#E2EAFF", {}, {"#01A9FF", "#FFFFFF"}, "#000000", "#FFFFFF");
    t[104] = Tree("rgb(132,76,108)", "#BF9AAE", "#CBBDCB", {"#E2C8D6", "#E1D1DA", "#D5B6C7", "#555555"},
                  {"#D5B6C7", "#555555"}, "#000000", "#FFFFFF");
    // Five tree colours although there is no border colour: the rule sets the text colour twice,
    // and the search finds #120920 as well as #555555.
    t[105] = Tree("rgb(95,70,139)", "#B7AEDE", "#D6D2E8", {"#B7AEDE", "#E1D1DA", "#ACA3D4", "#120920", "#555555"},
                  {"#ACA3D4", "#555555"}, "#000000", "#FFFFFF");
    t[106] = Tree("rgb(71,86,50)", "#818F6C", "#F6F9F1", {"#A0AF89", "#98A781", "#B6C4A0", "#323E1D"},
                  {"#B6C4A0", "#323E1D"}, "#000000", "#FFFFFF");
    t[107] = Tree("rgb(33,108,130)", "#1B8D80", "#9ECACF", {"#D0E7EE", "#E1D1DA", "#B0D7E1", "#555555"},
                  {"#B0D7E1", "#555555"}, "#555555", "#A2D3DF");
    t[108] = Tree("rgb(17,59,90)", "#1E6497", "#88C8F6", {"#CAE8FE", "#E1D1DA", "#7BBBE9", "#2471AB"},
                  {"#7BBBE9", "#2471AB"}, "#2471AB", "#CAE8FE");
    // The selected-item rules of this sheet set a text colour and no background, so each adds one
    // colour: 4 + 4 + 1 + 1 + 2 = 12.
    t[109] = Tree("rgb(91,143,106)", "#679D76", "#B3E2C0", {"#6FA57E", "#65A176", "#78B48D", "#E7FCED"}, {"#E7FCED"},
                  "#3E2A23", "#F1DAD2");
    t[110] = Tree("rgb(139,131,185)", "#938BC4", "#E8E4FF", {"#8D95C9", "#949CD2", "#959DD4", "#EFF1FF"},
                  {"#EFF1FF"}, "#3E2A23", "#F1DAD2");
    // A list string: the text colour of the two selected-item rules, text and background of the
    // tool tip, then the background of a pressed or selected item.
    t[111] = Colours{"#FFFFFF", "#FFFFFF", "#000000", "#FFFFFF", "#01A9FF"};
    t[112] = Colours{"#FFFFFF", "#FFFFFF", "#000000", "#FFFFFF", "#285BB7"};
    // One colour more than 111 and 112: #C5C8CF is the border in the QListWidget rule, which
    // stands before the item's background.
    t[113] = Colours{"#000000", "#000000", "#000000", "#FFFFFF", "#C5C8CF", "#C3CCDA"};
    // These strings are not empty, but they have nothing the colour search takes: 114, for one,
    // writes its colours as gray and darkgray.
    t[114] = t[115] = t[116] = Colours();
    return t;
}

// The picture folder of each string that names pictures, in order of use.
QStringList FoldersIn(const QString &sheet)
{
    QStringList folders;
    // Captures the folder between Res/ and the next slash. The file name after it is not looked
    // at, so a wrong picture in the right folder shows up only where a golden text covers the
    // string.
    const QRegularExpression re(QStringLiteral(":/images/Res/(\\w+)/"));
    for (auto it = re.globalMatch(sheet); it.hasNext();)
        folders << it.next().captured(1);
    // Keeps the first occurrence of each folder, so the list gives the order of first use and
    // hides a return to an earlier folder. String 109 takes its arrows from Rainbow, its check
    // boxes from Light and its branches from Rainbow again, which comes out as Rainbow, Light.
    folders.removeDuplicates();
    return folders;
}

} // namespace

class TestThemeSheets : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();
    void goldenTexts_data();
    void goldenTexts();
    void everyStringsColours();
    void pictureFolders_data();
    void pictureFolders();
    void scaledSizes_data();
    void scaledSizes();
    void composedOnceWithTheScaleOfThen();
    void volumeScanStrings_data();
    void volumeScanStrings();
};

// Qt Test calls this once, after the last test. It puts back the scale alone; the strings in gApp
// stay as they were last composed.
void TestThemeSheets::cleanupTestCase()
{
    gApp.UiScale = 1.0f;
}

// Each row has its own scale and a whole sheet as the expected text, so one space more or less
// fails it. The uneven spacing, such as a space after one colon and none after the next, belongs
// to the expected text; evening it out here would break the rows.
void TestThemeSheets::goldenTexts_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("1: G, one colour") << 1.0f << 1
                                      << "background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #4D859B, stop:1 "
                                         "#4D859B);";
    QTest::newRow("10: G, two colours") << 1.0f << 10
                                        << "background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #393939, stop:1 "
                                           "#2A2A2A);";
    // Unlike the G rows, this form starts with a border of 0px, sets background-color instead of
    // background and has a space after the opening bracket of the gradient.
    QTest::newRow("16: P") << 1.0f << 16
                           << "border:0px;background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 #212121, "
                              "stop:1 #191818);";
    QTest::newRow("17: fixed") << 1.0f << 17
                               << "border:1px solid #D1D7E1;background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, "
                                  "stop:0 #F6F7F9, stop:1 #F6F7F9);";
    QTest::newRow("28: Vibrant frame") << 1.0f << 28
                                       << "background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #907BA9, stop:1 "
                                          "#404575);";
    // The strings in the rows above are bare declarations without a selector, while this one is a
    // complete rule that applies to QLabel.
    QTest::newRow("57: L") << 1.0f << 57
                           << "QLabel {border-width: 0;border-radius: 0;background: qlineargradient(x1:0 y1:0, x2:0 "
                              "y2:1, stop:0 #6681B3, stop:1 #6681B3);}";

    // At 1.0 the text shows the large bar's base sizes: bar 12, corner radius 4, shortest handle
    // 16, handle 8, handle under the mouse or pressed 4, and right padding 10. The rows for 77 at
    // 1.25 and 81 at 1.5 follow from these by multiplying.
    QTest::newRow("77: large at 1.0")
        << 1.0f << 77
        << QLatin1String("QScrollBar:vertical{border: 0px;background: #323131; width: 12px; margin: 0px 0px 0px 0px;}"
                         "QScrollBar::handle:vertical {border-radius: 4px;background-color: #9A9A9C; min-height: "
                         "16px;width: 8px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:hover {border-radius: 4px;background-color: #D4D4D4; "
                         "min-height: 16px;width: 4px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:pressed {border-radius: 4px;background-color: #D4D4D4; "
                         "min-height: 16px;width: 4px;margin: 2px 2px 2px 2px;}")
               + kVerticalLines
               + QLatin1String("QScrollBar:horizontal {border: 0px;background:#323131; height: 12px;padding-right: "
                               "10px;margin: 0px 0px 0px 0px;}"
                               "QScrollBar::handle:horizontal {border-radius: 4px;background-color: #9A9A9C; "
                               "min-width: 16px; height: 8px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:hover {border-radius: 4px;background-color: #D4D4D4; "
                               "min-width: 16px; height: 4px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:pressed {border-radius: 4px;background-color: #D4D4D4; "
                               "min-width: 16px; height: 4px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::sub-line:horizontal { border: 0px; background: none; width: 4px; "
                               "subcontrol-position: left; subcontrol-origin: margin;}"
                               "QScrollBar::add-line:horizontal { border: 0px;background: none;width: 4px; "
                               "subcontrol-position: right; subcontrol-origin: margin;}")
               + kHorizontalPagesAndCorner;
    // The base sizes times 1.25: 12 gives 15, 4 gives 5, 16 gives 20 and 8 gives 10. The padding
    // of 10 gives 12.5, so fractions are written out and not rounded to whole pixels. The handle
    // margins stay at 2px, where scaling would make them 2.5px.
    QTest::newRow("77: large at 1.25")
        << 1.25f << 77
        << QLatin1String("QScrollBar:vertical{border: 0px;background: #323131; width: 15px; margin: 0px 0px 0px 0px;}"
                         "QScrollBar::handle:vertical {border-radius: 5px;background-color: #9A9A9C; min-height: "
                         "20px;width: 10px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:hover {border-radius: 5px;background-color: #D4D4D4; "
                         "min-height: 20px;width: 5px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:pressed {border-radius: 5px;background-color: #D4D4D4; "
                         "min-height: 20px;width: 5px;margin: 2px 2px 2px 2px;}")
               + kVerticalLines
               + QLatin1String("QScrollBar:horizontal {border: 0px;background:#323131; height: 15px;padding-right: "
                               "12.5px;margin: 0px 0px 0px 0px;}"
                               "QScrollBar::handle:horizontal {border-radius: 5px;background-color: #9A9A9C; "
                               "min-width: 20px; height: 10px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:hover {border-radius: 5px;background-color: #D4D4D4; "
                               "min-width: 20px; height: 5px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:pressed {border-radius: 5px;background-color: #D4D4D4; "
                               "min-width: 20px; height: 5px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::sub-line:horizontal { border: 0px; background: none; width: 5px; "
                               "subcontrol-position: left; subcontrol-origin: margin;}"
                               "QScrollBar::add-line:horizontal { border: 0px;background: none;width: 5px; "
                               "subcontrol-position: right; subcontrol-origin: margin;}")
               + kHorizontalPagesAndCorner;
    // The small bar has half the sizes of the large one: bar 6, radius 2, shortest handle 8,
    // handle 4, hover 2 and padding 5. Times 1.5 these are 9, 3, 12, 6, 3 and 7.5. Its handle
    // margins are 1px and do not scale either.
    QTest::newRow("80: small at 1.5")
        << 1.5f << 80
        << QLatin1String("QScrollBar:vertical{border: 0px;background: #FFFFFF; width: 9px; margin: 0px 0px 0px 0px;}"
                         "QScrollBar::handle:vertical {border-radius: 3px;background-color: #8E8E8E; min-height: "
                         "12px;width: 6px;margin: 1px 1px 1px 1px;}"
                         "QScrollBar::handle:vertical:hover {border-radius: 3px;background-color: #AEAEAE; "
                         "min-height: 12px;width: 3px;margin: 1px 1px 1px 1px;}"
                         "QScrollBar::handle:vertical:pressed {border-radius: 3px;background-color: #AEAEAE; "
                         "min-height: 12px;width: 3px;margin: 1px 1px 1px 1px;}")
               + kVerticalLines
               + QLatin1String("QScrollBar:horizontal {border: 0px;background:#EFF0F1; height: 9px;padding-right: "
                               "7.5px;margin: 0px 0px 0px 0px;}"
                               "QScrollBar::handle:horizontal {border-radius: 3px;background-color: #8E8E8E; "
                               "min-width: 12px; height: 6px;margin: 1px 1px 1px 1px;}"
                               "QScrollBar::handle:horizontal:hover {border-radius: 3px;background-color: #AEAEAE; "
                               "min-width: 12px; height: 3px;margin: 1px 1px 1px 1px;}"
                               "QScrollBar::handle:horizontal:pressed {border-radius: 3px;background-color: #AEAEAE; "
                               "min-width: 12px; height: 3px;margin: 1px 1px 1px 1px;}"
                               "QScrollBar::sub-line:horizontal { border: 0px; background: none; width: 3px; "
                               "subcontrol-position: left; subcontrol-origin: margin;}"
                               "QScrollBar::add-line:horizontal { border: 0px;background: none;width: 3px; "
                               "subcontrol-position: right; subcontrol-origin: margin;}")
               + kHorizontalPagesAndCorner;
    // Without a track colour the vertical rule has no background declaration at all, which is why
    // Scroll leaves that colour out of its list. The sizes are the large bar's times 1.5: 12 gives
    // 18, 16 gives 24, and the padding of 10 gives a plain 15px without a decimal point.
    QTest::newRow("81: no tracks at 1.5")
        << 1.5f << 81
        << QLatin1String("QScrollBar:vertical{border: 0px;width: 18px; margin: 0px 0px 0px 0px;}"
                         "QScrollBar::handle:vertical {border-radius: 6px;background-color: #6DCBBB; min-height: "
                         "24px;width: 12px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:hover {border-radius: 6px;background-color: #8BDCCF; "
                         "min-height: 24px;width: 6px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:pressed {border-radius: 6px;background-color: #8BDCCF; "
                         "min-height: 24px;width: 6px;margin: 2px 2px 2px 2px;}")
               + kVerticalLines
               + QLatin1String("QScrollBar:horizontal {border: 0px;background:; height: 18px;padding-right: "
                               "15px;margin: 0px 0px 0px 0px;}"
                               "QScrollBar::handle:horizontal {border-radius: 6px;background-color: #6DCBBB; "
                               "min-width: 24px; height: 12px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:hover {border-radius: 6px;background-color: #8BDCCF; "
                               "min-width: 24px; height: 6px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:pressed {border-radius: 6px;background-color: #8BDCCF; "
                               "min-width: 24px; height: 6px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::sub-line:horizontal { border: 0px; background: none; width: 6px; "
                               "subcontrol-position: left; subcontrol-origin: margin;}"
                               "QScrollBar::add-line:horizontal { border: 0px;background: none;width: 6px; "
                               "subcontrol-position: right; subcontrol-origin: margin;}")
               + kHorizontalPagesAndCorner;
    // Composed at 1.25 to show that the scale is not applied: bar, handle and sub-line stay at
    // 12px, 8px and 4px, where string 77 has 15px, 10px and 5px at the same scale. The text also
    // differs in form, with a gradient as the vertical track and no right padding on the
    // horizontal bar.
    QTest::newRow("95: fixed, at 1.25 too")
        << 1.25f << 95
        << QLatin1String("QScrollBar:vertical {border: 0px;background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 "
                         "#4D8367, stop:1 #336F5D);width: 12px; margin: 0px 0px 0px 0px;}"
                         "QScrollBar::handle:vertical {border-radius: 4px;background-color: #78B488; min-height: "
                         "16px;width: 8px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:hover {border-radius: 4px;background-color: #88C99A; "
                         "min-height: 16px;width: 4px;margin: 2px 2px 2px 2px;}"
                         "QScrollBar::handle:vertical:pressed {border-radius: 4px;background-color: #88C99A; "
                         "min-height: 16px;width: 4px;margin: 2px 2px 2px 2px;}")
               + kVerticalLines
               + QLatin1String("QScrollBar:horizontal {border: 0px;background: #6FA57E;height: 12px; margin: 0px 0px "
                               "0px 0px;}"
                               "QScrollBar::handle:horizontal {border-radius: 4px;background-color: #78B488; "
                               "min-width: 16px; height: 8px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:hover {border-radius: 4px;background-color: #88C99A; "
                               "min-width: 16px; height: 4px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::handle:horizontal:pressed {border-radius: 4px;background-color: #88C99A; "
                               "min-width: 16px; height: 4px;margin: 2px 2px 2px 2px;}"
                               "QScrollBar::sub-line:horizontal { border: 0px; background: none; width: 4px; "
                               "subcontrol-position: left; subcontrol-origin: margin;}"
                               "QScrollBar::add-line:horizontal { border: 0px;background: none;width: 4px; "
                               "subcontrol-position: right; subcontrol-origin: margin;}")
               + kHorizontalPagesAndCorner;

    // This sheet differs in detail from the tree texts below: its tree rule has a 1px border with
    // a radius of 4px, and its closed-branch rule has no run of spaces before the picture. One
    // shared text for the tree sheets would therefore not do.
    QTest::newRow("99: Light tree")
        << 1.0f << 99
        << QLatin1String("QHeaderView::down-arrow { image: url(:/images/Res/Light/img_down_arrow.png);width:20px; "
                         "height: 7px; subcontrol-position: center right;}"
                         "QHeaderView::up-arrow { image: url(:/images/Res/Light/img_up_arrow.png);width:20px; height: "
                         "7px; subcontrol-position: center right;}"
                         "QHeaderView::section{background-color: rgb(80,80,80);border: 1px solid #979797;height: "
                         "26px;margin: 0px;color:#D5D5D5;background:rgb(80,80,80);bold}"
                         "QTreeView {background-color: #FFFFFF;alternate-background-color: #F4F5F6;"
                         "selection-background-color: #C3CCDA;color:#000000;border: 1px solid #C5C8CF;border-radius: "
                         "4px;}"
                         "QTreeView::item:selected:active {background-color: #C3CCDA;color: #000000;}"
                         "QTreeView::item:selected:!active {background-color: #C3CCDA;color: #000000;}"
                         "QToolTip{color: #000000;background-color:#FFFFFF;border:1px;}"
                         "QTreeView::indicator { width: 12px; height:12px;}")
               + CheckBoxes("QTreeView", "Light")
               + QLatin1String("QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:"
                               "has-children:has-siblings {border-image: none;image: "
                               "url(:/images/Res/Light/img_BranchClosed.png);}"
                               "QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:"
                               "has-siblings  {border-image: none;image: url(:/images/Res/Light/img_BranchOpen.png);}");
    // The selected-item rules end in a border of none here, which those of 99 do not have. The
    // closed-branch rule has four spaces before its picture, the open-branch rule has none, and
    // both are expected exactly so.
    QTest::newRow("101: Dark tree")
        << 1.0f << 101
        << QLatin1String("QHeaderView::down-arrow { image: url(:/images/Res/Dark/img_down_arrow.png);width:20px; "
                         "height: 7px; subcontrol-position: center right;}"
                         "QHeaderView::up-arrow { image: url(:/images/Res/Dark/img_up_arrow.png);width:20px; height: "
                         "7px; subcontrol-position: center right;}"
                         "QHeaderView::section{background-color: rgb(32,32,32);border: 1px solid #3D3D3D;height: "
                         "26px;margin: 0px;color:#9A9A9C;background:rgb(32,32,32);bold}"
                         "QTreeView {border:0px;background-color: #323131;alternate-background-color: #3A3A3A;"
                         "selection-background-color: #285BB7;color:#DBDBDB;border: none;}"
                         "QTreeView::item:selected:active {background-color: #285BB7;color: #FFFFFF;border: none;}"
                         "QTreeView::item:selected:!active {background-color: #285BB7;color: #FFFFFF;border: none;}"
                         "QToolTip{color: #000000;background-color:#FFFFFF;border:1px;}"
                         "QTreeView::indicator { width: 12px; height:12px;}")
               + CheckBoxes("QTreeView", "Dark")
               + QLatin1String("QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:"
                               "has-children:has-siblings {border-image: none;    image: "
                               "url(:/images/Res/Dark/img_BranchClosed.png);}"
                               "QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:"
                               "has-siblings  {border-image: none;image: url(:/images/Res/Dark/img_BranchOpen.png);}");
    // The header section is followed directly by the selected-item rules, so the sheet itself says
    // nothing about the tree's background or border. This is the case in which ColourTable passes
    // Tree an empty list.
    QTest::newRow("103: Vibrant tree without a tree rule")
        << 1.0f << 103
        << QLatin1String("QHeaderView::down-arrow { image: url(:/images/Res/Rainbow/img_down_arrow.png);width:20px; "
                         "height: 7px; subcontrol-position: center right;}"
                         "QHeaderView::up-arrow { image: url(:/images/Res/Rainbow/img_up_arrow.png);width:20px; "
                         "height: 7px; subcontrol-position: center right;}"
                         "QHeaderView::section{background-color: rgb(81,102,155);border: 1px solid #7A8FC4;height: "
                         "26px;margin: 0px;color:#E2EAFF;background:rgb(81,102,155);bold}"
                         "QTreeView::item:selected:active {background-color: #01A9FF;color: #FFFFFF;}"
                         "QTreeView::item:selected:!active {background-color: #01A9FF;color: #FFFFFF;}"
                         "QToolTip{color: #000000;background-color:#FFFFFF;border:1px;}"
                         "QTreeView::indicator { width: 12px; height:12px;}")
               + CheckBoxes("QTreeView", "Rainbow")
               + QLatin1String("QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:"
                               "has-children:has-siblings {border-image: none;    image: "
                               "url(:/images/Res/Rainbow/img_BranchClosed.png);}"
                               "QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:"
                               "has-siblings  {border-image: none;image: url(:/images/Res/Rainbow/img_BranchOpen.png);}");
    // The tree rule sets color to #120920 and then to #555555. Within one rule the later
    // declaration applies, but both are part of the text, so both are expected here and in the
    // colour table. The tool tip has a radius of 0px where the other golden trees have a 1px
    // border, and the branch pictures are a set of their own ending in _RFI.
    QTest::newRow("105: two text colours, the later counts")
        << 1.0f << 105
        << QLatin1String("QHeaderView::down-arrow { image: url(:/images/Res/Rainbow/img_down_arrow.png);width:20px; "
                         "height: 7px; subcontrol-position: center right;}"
                         "QHeaderView::up-arrow { image: url(:/images/Res/Rainbow/img_up_arrow.png);width:20px; "
                         "height: 7px; subcontrol-position: center right;}"
                         "QHeaderView::section{background-color: rgb(95,70,139);border: 1px solid #B7AEDE;height: "
                         "26px;margin: 0px;color:#D6D2E8;background:rgb(95,70,139);bold}"
                         "QTreeView {border:0px;background-color: #B7AEDE;alternate-background-color: #E1D1DA;"
                         "selection-background-color: #ACA3D4;color:#120920;color:#555555;}"
                         "QTreeView::item:selected:active {background-color: #ACA3D4;color: #555555;}"
                         "QTreeView::item:selected:!active {background-color: #ACA3D4;color: #555555;}"
                         "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"
                         "QTreeView::indicator { width: 12px; height:12px;}")
               + CheckBoxes("QTreeView", "Rainbow")
               + QLatin1String("QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:"
                               "has-children:has-siblings {border-image: none;    image: "
                               "url(:/images/Res/Rainbow/img_BranchClosed_RFI.png);}"
                               "QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:"
                               "has-siblings  {border-image: none;image: "
                               "url(:/images/Res/Rainbow/img_BranchOpen_RFI.png);}");
    // Scaled by 1.25 the arrow height would be 8.75px, the section 32.5px and the indicator 15px;
    // here they stay at 7, 26 and 12. The check boxes come from Light while arrows and branches
    // come from Rainbow, so the folder given to CheckBoxes cannot be derived from the rest of the
    // sheet.
    QTest::newRow("109: fixed sizes, at 1.25 too")
        << 1.25f << 109
        << QLatin1String("QHeaderView::down-arrow { image: url(:/images/Res/Rainbow/img_down_arrow.png);width: 20px; "
                         "height:7px; subcontrol-position: center right;}"
                         "QHeaderView::up-arrow { image: url(:/images/Res/Rainbow/img_up_arrow.png);width: 20px; "
                         "height:7px; subcontrol-position: center right;}"
                         "QHeaderView::section{background-color: rgb(91,143,106);border: 1px solid #679D76;"
                         "height:26px;margin: 0px;color:#B3E2C0;background:rgb(91,143,106);bold}"
                         "QTreeView {border:0px;background-color: #6FA57E;alternate-background-color: #65A176;"
                         "selection-background-color: #78B48D;color:#E7FCED;}"
                         "QTreeView::item:selected:active {color: #E7FCED;}"
                         "QTreeView::item:selected:!active {color: #E7FCED;}"
                         "QToolTip{color: #3E2A23;background-color:#F1DAD2;border:1px;}"
                         "QTreeView::indicator { width: 12px; height:12px;}")
               + CheckBoxes("QTreeView", "Light")
               + QLatin1String("QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:"
                               "has-children:has-siblings {border-image: none;    image: "
                               "url(:/images/Res/Rainbow/img_BranchClosed_LVS.png);}"
                               "QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:"
                               "has-siblings  {border-image: none;image: "
                               "url(:/images/Res/Rainbow/img_BranchOpen_LVS.png);}");

    // A list uses the same check-box rules as a tree, with QListView as the selector. The item
    // background is set on QListWidget instead, first to transparent and then, for a pressed or
    // selected item, to the highlight colour; the transparent one has to come first to be
    // overridden.
    QTest::newRow("111: Vibrant list")
        << 1.0f << 111
        << QLatin1String("QListView::item:selected:active {color:#FFFFFF;}QListView::item:selected:!active "
                         "{color:#FFFFFF;}QToolTip{color: #000000;background-color:#FFFFFF;border:1px;}"
                         "QListView::indicator { width: 12px; height:12px;}")
               + CheckBoxes("QListView", "Rainbow")
               + QLatin1String("QListWidget::item{background-color:transparent;}QListWidget::item:pressed,"
                               "QListWidget::item:selected{background-color:#01A9FF;}");
    // Here a QListWidget rule with a border stands between the check boxes and the item rules. The
    // Vibrant list has no such rule, which is why the two texts are written out separately.
    QTest::newRow("113: Light list")
        << 1.0f << 113
        << QLatin1String("QListView::item:selected:active {color:#000000;}QListView::item:selected:!active "
                         "{color:#000000;}QToolTip{color: #000000;background-color:#FFFFFF;border:1px;}"
                         "QListView::indicator { width: 12px; height:12px;}")
               + CheckBoxes("QListView", "Light")
               + QLatin1String("QListWidget{border: 1px solid #C5C8CF;border-radius: 0px;}QListWidget::item{"
                               "background-color:transparent;}QListWidget::item:pressed,QListWidget::item:selected{"
                               "background-color:#C3CCDA;}");
    // The sheet's one picture is the arrow of the combo box, taken from the theme's folder. The
    // quotes around the font name belong to the sheet and are escaped only for C++.
    QTest::newRow("114: Light file dialog")
        << 1.0f << 114
        << QStringLiteral("QFileDialog QWidget {font: 10pt \"Roboto\";}"
                          "QComboBox {border: 1px solid gray; border-radius: 3px;padding: 1px 18px 1px 3px;min-width: "
                          "5em;}QComboBox::drop-down {subcontrol-origin: padding;subcontrol-position: top right;width: "
                          "15px;border-left-width: 1px; border-left-color: darkgray;border-left-style: solid;"
                          "border-top-right-radius: 3px;border-bottom-right-radius: 3px;}"
                          "QComboBox::down-arrow {image: url(:/images/Res/Light/img_down_arrow.png);}"
                          "QComboBox::down-arrow:on {top: 1px;left: 1px;}"
                          "QPushButton{border: 1px solid gray;border-radius: 3px;min-width: 90px;min-height: 22px;}");
}

void TestThemeSheets::goldenTexts()
{
    QFETCH(float, scale);
    QFETCH(int, number);
    QFETCH(QString, text);
    // Composing anew for each row makes the rows independent of their order and of the scale an
    // earlier test left in gApp.
    ComposeAt(scale);
    QCOMPARE(Sheet(number), text);
}

void TestThemeSheets::everyStringsColours()
{
    ComposeAt(1.0f);
    const QMap<int, Colours> table = ColourTable();
    // Looking up a missing key gives an empty list, the same as for a string meant to have no
    // colours. Checking the size first makes a forgotten entry show up as such.
    QCOMPARE(table.size(), 116);
    // Takes hex colours of six digits and rgb() without spaces, and passes over names such as
    // transparent or gray. Letter case is kept, so a colour in lower case would be found but would
    // not equal the table's upper-case one.
    const QRegularExpression colour(QStringLiteral("#[0-9A-Fa-f]{6}|rgb\\(\\d+,\\d+,\\d+\\)"));
    for (int k = 1; k <= 116; ++k) {
        Colours found;
        // Matches are collected from left to right with repeats kept, so two colours that changed
        // places fail just as a wrong one does.
        for (auto it = colour.globalMatch(Sheet(k)); it.hasNext();)
            found << it.next().captured(0);
        // The message gives the number of the string and the colours found in it. Comparing the
        // two lists alone would not say at which of the 116 strings the loop stopped.
        QVERIFY2(found == table.value(k), qPrintable(QStringLiteral("string %1: %2").arg(k).arg(found.join(' '))));
        // An empty colour list does not prove an empty string, as 114 to 116 have text without
        // such colours. This check asks for text in each string except the four that are meant to
        // be empty.
        QCOMPARE(Sheet(k).isEmpty(), k == 55 || k == 56 || k == 88 || k == 90);
    }
}

void TestThemeSheets::pictureFolders_data()
{
    // A row with one folder says that the string's pictures all come from there; two folders mean
    // that the check boxes come from Light while the sheet starts with Rainbow. Going by the
    // golden texts, a list has check boxes as its only pictures and a file dialog a single arrow,
    // so those rows cover less than the ones for trees.
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("folders"); // arrows, check boxes, branches
    QTest::newRow("99") << 99 << QStringList{"Light"};
    QTest::newRow("102") << 102 << QStringList{"Dark"};
    QTest::newRow("104") << 104 << QStringList{"Rainbow"};
    QTest::newRow("108: Light check boxes") << 108 << QStringList{"Rainbow", "Light"};
    QTest::newRow("110: Light check boxes") << 110 << QStringList{"Rainbow", "Light"};
    QTest::newRow("112") << 112 << QStringList{"Dark"};
    QTest::newRow("115") << 115 << QStringList{"Dark"};
    QTest::newRow("116") << 116 << QStringList{"Rainbow"};
}

void TestThemeSheets::pictureFolders()
{
    QFETCH(int, number);
    QFETCH(QStringList, folders);
    ComposeAt(1.0f);
    // The order counts as well: Rainbow is expected before Light because the header arrows stand
    // at the start of a tree sheet and the check boxes come after them.
    QCOMPARE(FoldersIn(Sheet(number)), folders);
}

void TestThemeSheets::scaledSizes_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("piece");
    // The space before margin picks out the rule of the bar itself, since the handle rules write
    // their width and margin without a space between them.
    QTest::newRow("small bar at 1.0") << 1.0f << 80 << "width: 6px; margin";
    // 6 times 1.25 keeps its fraction. The next row has 12 times 1.25, which shows that 79 is a
    // large bar and 80 a small one.
    QTest::newRow("small bar at 1.25") << 1.25f << 80 << "width: 7.5px; margin";
    QTest::newRow("large bar at 1.25") << 1.25f << 79 << "width: 15px; margin";
    // The section's height of 26 and, in the next row, the arrow's 7 keep their fractions too: 26
    // x 1.25 = 32.5 and 7 x 1.5 = 10.5.
    QTest::newRow("section at 1.25") << 1.25f << 101 << "height: 32.5px;margin";
    QTest::newRow("arrow at 1.5") << 1.5f << 104 << "height: 10.5px; subcontrol-position";
    QTest::newRow("handle at 1.25 in single precision") << 1.25f << 80 << "min-height: 10px;width: 5px"; // s(8), s(4)
    // 1.1 has no exact float value, so 12 times it is not exactly 13.2 either. The size still has
    // to be written as 13.2px, without a tail of further digits.
    QTest::newRow("indicator at 1.1") << 1.1f << 112 << "QListView::indicator { width: 13.2px; height:13.2px;}";
    // Scaled, the indicator would be 18px. Like 109, this string has fixed sizes.
    QTest::newRow("fixed 110 at 1.5") << 1.5f << 110 << "QTreeView::indicator { width: 12px; height:12px;}";
}

void TestThemeSheets::scaledSizes()
{
    QFETCH(float, scale);
    QFETCH(int, number);
    QFETCH(QString, piece);
    ComposeAt(scale);
    // The piece may stand anywhere in the sheet, so a row needs enough of the surrounding text to
    // point at one rule. On failure the message shows the whole sheet, because the piece alone
    // would not tell which size came out instead.
    QVERIFY2(Sheet(number).contains(piece), qPrintable(Sheet(number)));
}

void TestThemeSheets::composedOnceWithTheScaleOfThen()
{
    ComposeAt(1.25f);
    // A copy, not a reference: Sheet points into the shared array, and comparing that text with
    // itself would pass whatever had happened to it.
    const QString composed = Sheet(77);
    // No ScrollBarStyleSheet is made after this change, so the texts have to stay at 1.25. From
    // here on gApp.UiScale no longer tells at which scale the strings were composed.
    gApp.UiScale = 1.0f; // the main window lowers the scale later
    QCOMPARE(Sheet(77), composed);
    // 12 times 1.25. This rules out that the copy was already taken at 1.0, in which case the
    // comparison before it would prove nothing.
    QVERIFY(composed.contains(QLatin1String("width: 15px")));
    // Strings 1 to 76 come with the state object, before any scale.
    QCOMPARE(Sheet(12), QStringLiteral("QLabel {border-width: 0;border-radius: 0;background: qlineargradient(x1:0 "
                                       "y1:0, x2:0 y2:1, stop:0 #363535, stop:1 #363535);}"));
}

// Each source number chooses a tree string and a scroll string. 10 gets the same pair as no source
// at all, 107 and 81. 12 has that tree too but scroll string 89, whose colours in ColourTable
// equal those of 81, so mixing up the two would show in the number and not in the colours.
void TestThemeSheets::volumeScanStrings_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("tree");
    QTest::addColumn<int>("scroll");
    QTest::newRow("6") << 6 << 105 << 86;
    QTest::newRow("12") << 12 << 107 << 89;
    QTest::newRow("4") << 4 << 104 << 83;
    QTest::newRow("14") << 14 << 106 << 85;
    QTest::newRow("16") << 16 << 108 << 98;
    QTest::newRow("22") << 22 << 109 << 94;
    QTest::newRow("10") << 10 << 107 << 81;
    QTest::newRow("none") << 0 << 107 << 81;
}

void TestThemeSheets::volumeScanStrings()
{
    QFETCH(int, source);
    QFETCH(int, tree);
    QFETCH(int, scroll);
    // The result holds string numbers, not texts, so this test needs no ComposeAt and does not
    // depend on the scale.
    const VolumeScanStyle style = VolumeScanStyleStrings(source);
    QCOMPARE(style.treeString, tree);
    QCOMPARE(style.scrollString, scroll);
}

// The sheets are built and compared as text and are not applied to a widget, so a QCoreApplication
// without a display is enough. The .moc include that follows is needed because the class with
// Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestThemeSheets)
#include "tst_theme_sheets.moc"
