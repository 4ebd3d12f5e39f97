// The texts of GlobalApp::ThemeStyleStrings. Strings 7 to 76 (backgrounds
// of the main window, its title rows and the option panel, per theme and,
// in the Vibrant theme, per family of pages) do not scale and are composed
// with the state object; 77 to 116 scale and are composed by
// ScrollBarStyleSheet at start-up. Widgets rely on the texts to the byte.
// The backgrounds are declarations alone, set as a widget's whole sheet:
// Qt applies them to the widget and its children, and refuses a sheet that
// has a closing brace without its opening one.
#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"

#include <initializer_list>

namespace {

QString Latin(const char *text)
{
    return QLatin1String(text);
}

// G(a, b): a vertical gradient fill.
QString G(const char *top, const char *bottom)
{
    return QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 %1, stop:1 %2);")
        .arg(Latin(top), Latin(bottom));
}
QString G(const char *colour)
{
    return G(colour, colour);
}

// L(c): a label rule of one colour.
QString L(const char *colour)
{
    return QStringLiteral("QLabel {border-width: 0;border-radius: 0;background: qlineargradient(x1:0 y1:0, x2:0 "
                          "y2:1, stop:0 %1, stop:1 %1);}")
        .arg(Latin(colour));
}

// P(a, b): a borderless gradient fill (note the blank after the parenthesis).
QString P(const char *top, const char *bottom)
{
    return QStringLiteral("border:0px;background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 %1, stop:1 "
                          "%2);")
        .arg(Latin(top), Latin(bottom));
}

// s(k): a size that follows the layout scale, six significant digits at most.
QString S(int units)
{
    return QString::number(double(gApp.UiScale * float(units)), 'g', 6);
}

QString &Sheet(int number)
{
    return gApp.ThemeStyleStrings[size_t(number)];
}

// --- Scroll bars ---------------------------------------------------------------------

struct ScrollColours
{
    QString verticalTrack, verticalHandle, verticalHover, verticalPressed;
    QString horizontalTrack, horizontalHandle, horizontalHover, horizontalPressed;
};

// Both templates: `k` is 1 (small) or 2 (large, every scaled size doubled
// and the handle margins 2 pixels). `fixedVibrant` writes the forensic
// load-image page's fixed sheet (string 95): scale 1 and its own bar rules.
QString ScrollSheet(const ScrollColours &c, int k, bool fixedVibrant = false)
{
    const auto size = [&](int units) { return fixedVibrant ? QString::number(units * k) : S(units * k); };
    const QString margin = k == 1 ? QStringLiteral("px;margin: 1px 1px 1px 1px;}")
                                  : QStringLiteral("px;margin: 2px 2px 2px 2px;}");
    QString out;
    if (fixedVibrant) {
        out += QStringLiteral("QScrollBar:vertical {border: 0px;background: qlineargradient(x1:0 y1:0, x2:0 y2:1, "
                              "stop:0 #4D8367, stop:1 #336F5D);width: 12px; margin: 0px 0px 0px 0px;}");
    } else {
        out += QStringLiteral("QScrollBar:vertical{border: 0px;");
        if (!c.verticalTrack.isEmpty())
            out += QStringLiteral("background: ") + c.verticalTrack + QStringLiteral("; ");
        out += QStringLiteral("width: ") + size(6) + QStringLiteral("px; margin: 0px 0px 0px 0px;}");
    }
    const auto verticalHandle = [&](const char *state, const QString &colour, int width) {
        return QStringLiteral("QScrollBar::handle:vertical") + Latin(state) + QStringLiteral(" {border-radius: ")
               + size(2) + QStringLiteral("px;background-color: ") + colour + QStringLiteral("; min-height: ")
               + size(8) + QStringLiteral("px;width: ") + size(width) + margin;
    };
    out += verticalHandle("", c.verticalHandle, 4);
    out += verticalHandle(":hover", c.verticalHover, 2);
    out += verticalHandle(":pressed", c.verticalPressed, 2);
    out += QStringLiteral("QScrollBar::sub-line:vertical {border: 0px;background-color: transparent;height: 0px;    "
                          "subcontrol-position: top;    subcontrol-origin: margin;}"
                          "QScrollBar::add-line:vertical {border: 0px;    background-color: transparent;    "
                          "height: 0px;    subcontrol-position: bottom;subcontrol-origin: margin;}"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {background: none;}");
    if (fixedVibrant) {
        out += QStringLiteral("QScrollBar:horizontal {border: 0px;background: #6FA57E;height: 12px; margin: 0px 0px "
                              "0px 0px;}");
    } else {
        out += QStringLiteral("QScrollBar:horizontal {border: 0px;background:") + c.horizontalTrack
               + QStringLiteral("; height: ") + size(6) + QStringLiteral("px;padding-right: ") + size(5)
               + QStringLiteral("px;margin: 0px 0px 0px 0px;}");
    }
    out += QStringLiteral("QScrollBar::handle:horizontal {border-radius: ") + size(2) + QStringLiteral("px;");
    if (!c.horizontalHandle.isEmpty())
        out += QStringLiteral("background-color: ") + c.horizontalHandle + QStringLiteral("; ");
    out += QStringLiteral("min-width: ") + size(8) + QStringLiteral("px; height: ") + size(4) + margin;
    const auto horizontalHandle = [&](const char *state, const QString &colour) {
        return QStringLiteral("QScrollBar::handle:horizontal") + Latin(state) + QStringLiteral(" {border-radius: ")
               + size(2) + QStringLiteral("px;background-color: ") + colour + QStringLiteral("; min-width: ")
               + size(8) + QStringLiteral("px; height: ") + size(2) + margin;
    };
    out += horizontalHandle(":hover", c.horizontalHover);
    out += horizontalHandle(":pressed", c.horizontalPressed);
    out += QStringLiteral("QScrollBar::sub-line:horizontal { border: 0px; background: none; width: ") + size(2)
           + QStringLiteral("px; subcontrol-position: left; subcontrol-origin: margin;}");
    out += QStringLiteral("QScrollBar::add-line:horizontal { border: 0px;background: none;width: ") + size(2)
           + QStringLiteral("px; subcontrol-position: right; subcontrol-origin: margin;}");
    out += QStringLiteral("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none;}"
                          "QAbstractScrollArea::corner { background: transparent;}");
    return out;
}

// A large sheet whose horizontal handles equal the vertical ones and whose
// hover and pressed colours are one.
QString LargeSheet(const char *verticalTrack, const char *handle, const char *hover, const char *horizontalTrack)
{
    return ScrollBarStyleSheet::BuildLargeScrollSheet(Latin(verticalTrack), Latin(handle), Latin(hover),
                                                      Latin(hover), Latin(horizontalTrack), Latin(handle),
                                                      Latin(hover), Latin(hover));
}

// --- Trees with their headers ----------------------------------------------------------

struct TreeStyle
{
    const char *arrowFolder;
    const char *sectionBackground, *sectionBorder, *sectionText;
    bool treeRule;          // string 103 has none
    const char *treeLead;   // before the colours ("border:0px;" or nothing)
    const char *background, *alternate, *selection, *text;
    const char *laterText;  // a second text colour at the rule's end, or nothing
    const char *treeFrame;
    const char *selectedBackground; // nothing: the selected items set their text colour only
    const char *selectedText;
    const char *selectedExtra;
    const char *tipText, *tipBackground, *tipFrame;
    const char *checkFolder;
    const char *branchFolder, *branchClosed, *branchOpen;
    bool fixedSizes;        // strings 109 and 110 do not scale
};

QString CheckBoxRules(const char *selector, const char *folder)
{
    static const char *const rules[][2] = {
        {"checked", "img_SelectResultCheckBox.png"},
        {"checked:hover", "img_SelectResultCheckBoxHover.png"},
        {"unchecked", "img_UnSelectResultCheckBox.png"},
        {"unchecked:hover", "img_UnSelectResultCheckBoxHover.png"},
        {"indeterminate", "img_PartiallyResultCheckBox.png"},
        {"indeterminate:hover", "img_PartiallyResultCheckBoxHover.png"},
    };
    QString out;
    for (const auto &rule : rules)
        out += QStringLiteral("%1::indicator:%2 {image: url(:/images/Res/%3/%4);}")
                   .arg(Latin(selector), Latin(rule[0]), Latin(folder), Latin(rule[1]));
    return out;
}

QString TreeSheet(const TreeStyle &t)
{
    const QString width = t.fixedSizes ? QStringLiteral("width: 20px; height:7px")
                                       : QStringLiteral("width:") + S(20) + QStringLiteral("px; height: ") + S(7)
                                             + QStringLiteral("px");
    QString out;
    for (const char *arrow : {"down", "up"})
        out += QStringLiteral("QHeaderView::%1-arrow { image: url(:/images/Res/%2/img_%1_arrow.png);%3; "
                              "subcontrol-position: center right;}")
                   .arg(Latin(arrow), Latin(t.arrowFolder), width);
    out += QStringLiteral("QHeaderView::section{background-color: %1;border: 1px solid %2;%3;margin: 0px;color:%4;"
                          "background:%1;bold}")
               .arg(Latin(t.sectionBackground), Latin(t.sectionBorder),
                    t.fixedSizes ? QStringLiteral("height:26px") : QStringLiteral("height: ") + S(26) + QStringLiteral("px"),
                    Latin(t.sectionText));

    if (t.treeRule)
        out += QStringLiteral("QTreeView {%1background-color: %2;alternate-background-color: %3;"
                              "selection-background-color: %4;color:%5;%6%7}")
                   .arg(Latin(t.treeLead), Latin(t.background), Latin(t.alternate), Latin(t.selection),
                        Latin(t.text),
                        *t.laterText ? QStringLiteral("color:") + Latin(t.laterText) + QLatin1Char(';') : QString(),
                        Latin(t.treeFrame));
    for (const char *state : {"active", "!active"}) {
        out += QStringLiteral("QTreeView::item:selected:") + Latin(state) + QStringLiteral(" {");
        if (*t.selectedBackground)
            out += QStringLiteral("background-color: ") + Latin(t.selectedBackground) + QLatin1Char(';');
        out += QStringLiteral("color: ") + Latin(t.selectedText) + QLatin1Char(';') + Latin(t.selectedExtra)
               + QLatin1Char('}');
    }
    out += QStringLiteral("QToolTip{color: %1;background-color:%2;%3}")
               .arg(Latin(t.tipText), Latin(t.tipBackground), Latin(t.tipFrame));

    out += QStringLiteral("QTreeView::indicator { width: ")
           + (t.fixedSizes ? QStringLiteral("12") : S(12)) + QStringLiteral("px; height:")
           + (t.fixedSizes ? QStringLiteral("12") : S(12)) + QStringLiteral("px;}");
    out += CheckBoxRules("QTreeView", t.checkFolder);

    // The Light strings write no blanks before "image:" in the first rule.
    const bool light = QLatin1String(t.branchFolder) == QLatin1String("Light");
    out += QStringLiteral("QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:has-children:"
                          "has-siblings {border-image: none;%1image: url(:/images/Res/%2/%3);}")
               .arg(light ? QString() : QStringLiteral("    "), Latin(t.branchFolder), Latin(t.branchClosed));
    out += QStringLiteral("QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:"
                          "has-siblings  {border-image: none;image: url(:/images/Res/%1/%2);}")
               .arg(Latin(t.branchFolder), Latin(t.branchOpen));
    return out;
}

// --- Lists and file dialogs ------------------------------------------------------------

QString ListSheet(const char *folder, const char *selectedText, const char *widgetRules)
{
    return QStringLiteral("QListView::item:selected:active {color:%1;}QListView::item:selected:!active {color:%1;}"
                          "QToolTip{color: #000000;background-color:#FFFFFF;border:1px;}")
               .arg(Latin(selectedText))
           + QStringLiteral("QListView::indicator { width: ") + S(12) + QStringLiteral("px; height:") + S(12)
           + QStringLiteral("px;}") + CheckBoxRules("QListView", folder) + Latin(widgetRules);
}

QString FileDialogSheet(const char *folder)
{
    return QStringLiteral("QFileDialog QWidget {font: 10pt \"Roboto\";}"
                          "QComboBox {border: 1px solid gray; border-radius: 3px;padding: 1px 18px 1px 3px;"
                          "min-width: 5em;}QComboBox::drop-down {subcontrol-origin: padding;subcontrol-position: "
                          "top right;width: 15px;border-left-width: 1px; border-left-color: darkgray;"
                          "border-left-style: solid;border-top-right-radius: 3px;border-bottom-right-radius: 3px;}")
           + QStringLiteral("QComboBox::down-arrow {image: url(:/images/Res/%1/img_down_arrow.png);}").arg(Latin(folder))
           + QStringLiteral("QComboBox::down-arrow:on {top: 1px;left: 1px;}"
                            "QPushButton{border: 1px solid gray;border-radius: 3px;min-width: 90px;min-height: 22px;}");
}

} // namespace

void GlobalApp::BuildThemeStyleSheets()
{
    // Title strips of the preview window: Vibrant, Dark, Light.
    Sheet(7) = L("#495C8E");
    Sheet(8) = L("#2A2A2A");
    Sheet(9) = L("#B7B7B7");
    // Dark and Light main window: frame, title row, header row, option panel.
    Sheet(10) = G("#393939", "#2A2A2A");
    Sheet(11) = G("#393939");
    Sheet(12) = L("#363535");
    Sheet(13) = G("#FFFFFF");
    Sheet(14) = G("#FFFFFF");
    Sheet(15) = L("#F7F7F7");
    Sheet(16) = P("#212121", "#191818");
    Sheet(17) = QStringLiteral("border:1px solid #D1D7E1;background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, "
                               "stop:0 #F6F7F9, stop:1 #F6F7F9);");
    // Vibrant option panels, by family of pages.
    Sheet(18) = P("#A188B3", "#5D6089");
    Sheet(19) = G("#5EB9B1", "#4D5F83");
    Sheet(20) = G("#95AC8B", "#4785BF");
    Sheet(21) = G("#AC89D1", "#5B5886");
    Sheet(22) = P("#869E63", "#596844");
    Sheet(23) = G("#7E9BCA", "#515B89");
    Sheet(24) = G("#D1827C", "#5A537B");
    Sheet(25) = G("#31A7BB", "#3B557F");
    Sheet(26) = G("#CA83A4", "#595C88");
    Sheet(27) = G("#4992C8", "#184E75");
    // Vibrant frame, title row and header row, by family of pages.
    const struct {
        int first;
        const char *frameTop, *frameBottom, *header;
    } rows[] = {
        {28, "#907BA9", "#404575", "#86729D"}, {31, "#4FADA8", "#3B4274", "#499F9C"},
        {34, "#C87973", "#3A4172", "#B7706C"}, {37, "#6D8DBD", "#3B4172", "#6481AE"},
        {40, "#8EA47E", "#2F70AF", "#819879"}, {43, "#9C7ACA", "#3D4274", "#9071BC"},
        {46, "#6B804E", "#465431", "#657949"}, {49, "#259DB0", "#2D3A66", "#228FA2"},
        {52, "#B96F94", "#3B4171", "#AC678A"}, {58, "#226FA8", "#103754", "#1F679B"},
        {62, "#509793", "#175A52", "#4B8B87"}, {66, "#988EC0", "#6888B9", "#9390C5"},
        {70, "#99BC85", "#256558", "#87AE7E"}, {74, "#5C3B32", "#3B5556", "#553932"},
    };
    for (const auto &row : rows) {
        Sheet(row.first) = G(row.frameTop, row.frameBottom);
        Sheet(row.first + 1) = G(row.frameTop);
        Sheet(row.first + 2) = L(row.header);
    }
    Sheet(57) = L("#6681B3"); // the scan result page's header row
    Sheet(61) = G("#65AAA5", "#3F7774");
    Sheet(65) = G("#A59CD2", "#7493C4");
    Sheet(69) = G("#9FC48B", "#2C7565");
    Sheet(73) = G("#744B3F", "#496B6D");
    // 55 and 56 are not used.
}

QString ScrollBarStyleSheet::BuildScrollSheet(const QString &verticalTrack, const QString &verticalHandle,
                                              const QString &verticalHover, const QString &verticalPressed,
                                              const QString &horizontalTrack, const QString &horizontalHandle,
                                              const QString &horizontalHover, const QString &horizontalPressed)
{
    return ScrollSheet({verticalTrack, verticalHandle, verticalHover, verticalPressed, horizontalTrack,
                        horizontalHandle, horizontalHover, horizontalPressed},
                       1);
}

QString ScrollBarStyleSheet::BuildLargeScrollSheet(const QString &verticalTrack, const QString &verticalHandle,
                                                   const QString &verticalHover, const QString &verticalPressed,
                                                   const QString &horizontalTrack, const QString &horizontalHandle,
                                                   const QString &horizontalHover, const QString &horizontalPressed)
{
    return ScrollSheet({verticalTrack, verticalHandle, verticalHover, verticalPressed, horizontalTrack,
                        horizontalHandle, horizontalHover, horizontalPressed},
                       2);
}

ScrollBarStyleSheet::ScrollBarStyleSheet()
{
    // File dialogs: Light, Dark, Vibrant.
    Sheet(114) = FileDialogSheet("Light");
    Sheet(115) = FileDialogSheet("Dark");
    Sheet(116) = FileDialogSheet("Rainbow");

    // Scroll bars. 88 (the lost-partition source page in the Vibrant
    // theme) and 90 stay empty: that page shows Qt's own scroll bars.
    Sheet(77) = LargeSheet("#323131", "#9A9A9C", "#D4D4D4", "#323131");
    Sheet(78) = LargeSheet("#F7F7F7", "#9A9A9C", "#D4D4D4", "#323131");
    Sheet(79) = LargeSheet("", "#8E8E8E", "#AEAEAE", "#EFF0F1");
    Sheet(80) = BuildScrollSheet(QStringLiteral("#FFFFFF"), QStringLiteral("#8E8E8E"), QStringLiteral("#AEAEAE"),
                                 QStringLiteral("#AEAEAE"), QStringLiteral("#EFF0F1"), QStringLiteral("#8E8E8E"),
                                 QStringLiteral("#AEAEAE"), QStringLiteral("#AEAEAE"));
    Sheet(81) = LargeSheet("", "#6DCBBB", "#8BDCCF", "");
    Sheet(82) = LargeSheet("", "#A6BAEE", "#C8D8FF", "#2D3565");
    Sheet(83) = LargeSheet("#E2C8D6", "#CB97B8", "#B16C97", "#5E4D7A");
    Sheet(84) = LargeSheet("", "#6DCBBB", "#8BDCCF", "");
    Sheet(85) = LargeSheet("#86976D", "#697853", "#536041", "#86976D");
    Sheet(86) = LargeSheet("#B7AEDE", "#9F8AC9", "#433267", "#56518B");
    Sheet(87) = LargeSheet("#F7F7F7", "#D69A98", "#E2BDBC", "#F7F7F7");
    Sheet(89) = LargeSheet("", "#6DCBBB", "#8BDCCF", "");
    Sheet(94) = LargeSheet("#6FA57E", "#78B488", "#88C99A", "#6FA57E");
    Sheet(95) = ScrollSheet({QString(), QStringLiteral("#78B488"), QStringLiteral("#88C99A"), QStringLiteral("#88C99A"),
                             QString(), QStringLiteral("#78B488"), QStringLiteral("#88C99A"),
                             QStringLiteral("#88C99A")},
                            2, true);
    Sheet(96) = LargeSheet("#8D95C9", "#B2B2E6", "#ACB7FB", "#8D95C9");
    Sheet(97) = LargeSheet("", "#9E9992", "#BFB5A7", "");
    Sheet(98) = LargeSheet("", "#A0D0F3", "#3EAEFF", "");
    Sheet(91) = Sheet(92) = Sheet(93) = Sheet(77);

    // Trees with their headers.
    const TreeStyle dark{"Dark", "rgb(32,32,32)", "#3D3D3D", "#9A9A9C", true, "border:0px;", "#323131", "#3A3A3A",
                         "#285BB7", "#DBDBDB", "", "border: none;", "#285BB7", "#FFFFFF", "border: none;", "#000000",
                         "#FFFFFF", "border:1px;", "Dark", "Dark", "img_BranchClosed.png", "img_BranchOpen.png", false};
    Sheet(101) = TreeSheet(dark);
    TreeStyle forensicDark = dark;
    forensicDark.treeFrame = "border: 1px solid #3D3D3D;border-radius: 0px;";
    Sheet(102) = TreeSheet(forensicDark);
    const TreeStyle light{"Light", "rgb(80,80,80)", "#979797", "#D5D5D5", true, "", "#FFFFFF", "#F4F5F6", "#C3CCDA",
                          "#000000", "", "border: 1px solid #C5C8CF;border-radius: 4px;", "#C3CCDA", "#000000", "",
                          "#000000", "#FFFFFF", "border:1px;", "Light", "Light", "img_BranchClosed.png",
                          "img_BranchOpen.png", false};
    Sheet(99) = TreeSheet(light);
    TreeStyle resultLight = light;
    resultLight.treeFrame = "border: 1px solid #C5C8CF;border-radius: 0px;";
    Sheet(100) = TreeSheet(resultLight);
    const TreeStyle vibrant[] = {
        {"Rainbow", "rgb(81,102,155)", "#7A8FC4", "#E2EAFF", false, "", "", "", "", "", "", "", "#01A9FF", "#FFFFFF",
         "", "#000000", "#FFFFFF", "border:1px;", "Rainbow", "Rainbow", "img_BranchClosed.png", "img_BranchOpen.png",
         false},
        {"Rainbow", "rgb(132,76,108)", "#BF9AAE", "#CBBDCB", true, "border:0px;", "#E2C8D6", "#E1D1DA", "#D5B6C7",
         "#555555", "", "", "#D5B6C7", "#555555", "", "#000000", "#FFFFFF", "border:1px;", "Rainbow", "Rainbow",
         "img_BranchClosed_RFI.png", "img_BranchOpen_RFI.png", false},
        {"Rainbow", "rgb(95,70,139)", "#B7AEDE", "#D6D2E8", true, "border:0px;", "#B7AEDE", "#E1D1DA", "#ACA3D4",
         "#120920", "#555555", "", "#ACA3D4", "#555555", "", "#000000", "#FFFFFF", "border-radius: 0px;", "Rainbow",
         "Rainbow", "img_BranchClosed_RFI.png", "img_BranchOpen_RFI.png", false},
        {"Rainbow", "rgb(71,86,50)", "#818F6C", "#F6F9F1", true, "border:0px;", "#A0AF89", "#98A781", "#B6C4A0",
         "#323E1D", "", "", "#B6C4A0", "#323E1D", "", "#000000", "#FFFFFF", "border-radius: 0px;", "Rainbow",
         "Rainbow", "img_BranchClosed_LVS.png", "img_BranchOpen_LVS.png", false},
        {"Rainbow", "rgb(33,108,130)", "#1B8D80", "#9ECACF", true, "border:0px;", "#D0E7EE", "#E1D1DA", "#B0D7E1",
         "#555555", "", "", "#B0D7E1", "#555555", "", "#555555", "#A2D3DF", "border:1px;", "Rainbow", "Rainbow",
         "img_BranchClosed_LVS.png", "img_BranchOpen_LVS.png", false},
        {"Rainbow", "rgb(17,59,90)", "#1E6497", "#88C8F6", true, "border:0px;", "#CAE8FE", "#E1D1DA", "#7BBBE9",
         "#2471AB", "", "", "#7BBBE9", "#2471AB", "", "#2471AB", "#CAE8FE", "border:1px;", "Light", "Rainbow",
         "img_BranchClosed_LVS.png", "img_BranchOpen_LVS.png", false},
        {"Rainbow", "rgb(91,143,106)", "#679D76", "#B3E2C0", true, "border:0px;", "#6FA57E", "#65A176", "#78B48D",
         "#E7FCED", "", "", "", "#E7FCED", "", "#3E2A23", "#F1DAD2", "border:1px;", "Light", "Rainbow",
         "img_BranchClosed_LVS.png", "img_BranchOpen_LVS.png", true},
        {"Rainbow", "rgb(139,131,185)", "#938BC4", "#E8E4FF", true, "border:0px;", "#8D95C9", "#949CD2", "#959DD4",
         "#EFF1FF", "", "", "", "#EFF1FF", "", "#3E2A23", "#F1DAD2", "border:1px;", "Light", "Rainbow",
         "img_BranchClosed_LVS.png", "img_BranchOpen_LVS.png", true},
    };
    for (int i = 0; i < 8; ++i)
        Sheet(103 + i) = TreeSheet(vibrant[i]);

    // List views of the scan result page: Vibrant, Dark, Light.
    Sheet(111) = ListSheet("Rainbow", "#FFFFFF",
                           "QListWidget::item{background-color:transparent;}QListWidget::item:pressed,"
                           "QListWidget::item:selected{background-color:#01A9FF;}");
    Sheet(112) = ListSheet("Dark", "#FFFFFF",
                           "QListWidget::item{background-color:transparent;}QListWidget::item:pressed,"
                           "QListWidget::item:selected{background-color:#285BB7;}");
    Sheet(113) = ListSheet("Light", "#000000",
                           "QListWidget{border: 1px solid #C5C8CF;border-radius: 0px;}QListWidget::item{"
                           "background-color:transparent;}QListWidget::item:pressed,QListWidget::item:selected{"
                           "background-color:#C3CCDA;}");
}

VolumeScanStyle VolumeScanStyleStrings(int sourcePageId)
{
    switch (sourcePageId) {
    case 6:
        return {105, 86};
    case 12:
        return {107, 89};
    case 4:
        return {104, 83};
    case 14:
        return {106, 85};
    case 16:
        return {108, 98};
    case 22:
        return {109, 94};
    default:
        return {107, 81};
    }
}
