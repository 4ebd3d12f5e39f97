// Kinoveld's layout tables: rows by language and scale applied to the forms
// (sizes and rectangles, each product truncated), the rows every language
// shares, the Learn More link by picture step, the names the tables place
// existing once in their forms; the text fit of the English and German rows
// in Roboto; every picture the windows ask for, in each set; and the laid-out
// forms grabbed at scale 1 for a person to look at.
#include "core/StartupChoices.h"
#include "platform/FontSubstitutes.h"
#include "video_repair/ui/DialogForms.h"
#include "video_repair/ui/MainWindowForm.h"
#include "video_repair/ui/VideoLayouts.h"
#include "video_repair/ui/VideoPictures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The loops below run from -1 to this value, so both sides of the valid range are tried along with
// every stored language.
constexpr int kNoLanguage = 11; // a stored LanguageType outside 0 to 10

// A form on its own top-level widget; the main window also gets the More
// Tools button its owner adds, at a place of its own.
std::unique_ptr<QWidget> BuildForm(const QString &window)
{
    // A name that matches no test below falls through to the finish dialog, so a misspelt window
    // name builds the wrong form instead of failing. The same fallback stands at the end of
    // TableOf, which keeps form and table in step.
    if (window == QLatin1String("VideoRepairWindow")) {
        auto top = std::make_unique<QWidget>();
        Ui::VideoRepairWin form;
        form.setupUi(top.get());
        // The button hangs under the form's own frame, so the layout finds it by object name among
        // the children of the top widget. The Ui object goes out of scope here, but it only holds
        // pointers; the widgets belong to their parents and live as long as the returned top.
        auto *more = new QPushButton(form.AddFile_frame);
        more->setObjectName(QStringLiteral("MoreToolBtn"));
        // This place is a marker. A table that leaves the button alone must give back exactly (1,
        // 1, 5, 5), even at scale 1.5, where a scaled size would have come out as 7 by 7.
        more->setGeometry(1, 1, 5, 5);
        return top;
    }
    // The dialogs are built on a QDialog because their setupUi calls get one. Each Ui object is a
    // temporary that dies at the end of its statement, while the widgets it made stay as children
    // of the dialog.
    auto top = std::make_unique<QDialog>();
    if (window == QLatin1String("AdvancedRepairDlg"))
        Ui::AdvancedRepair().setupUi(top.get());
    else if (window == QLatin1String("CloseApplicationDlg"))
        Ui::CloseDlg().setupUi(top.get());
    else if (window == QLatin1String("ReferenceFileDlg"))
        Ui::ReferenceFileDlg().setupUi(top.get());
    else if (window == QLatin1String("ReferenceRepairedDlg"))
        Ui::RefDialog().setupUi(top.get());
    else if (window == QLatin1String("SaveDlgClass"))
        Ui::SaveDlg().setupUi(top.get());
    else if (window == QLatin1String("StopDlg"))
        Ui::StopDialog().setupUi(top.get());
    else
        Ui::repairFinishDialog().setupUi(top.get());
    return top;
}

// Gives the rectangles as the table holds them; multiplying them by the scale is left to
// ApplyLayoutTable. Only the advanced repair table takes the scale, to choose its rows, and only
// the main window takes the option. For the other windows both arguments are ignored.
LayoutTable TableOf(const QString &window, int language, float scale = 1.0f, int option = 0)
{
    if (window == QLatin1String("VideoRepairWindow"))
        return videolayouts::MainWindow(language, option);
    if (window == QLatin1String("AdvancedRepairDlg"))
        return videolayouts::AdvancedRepairDlg(language, scale);
    if (window == QLatin1String("CloseApplicationDlg"))
        return videolayouts::CloseApplicationDlg(language);
    if (window == QLatin1String("ReferenceFileDlg"))
        return videolayouts::ReferenceFileDlg(language);
    if (window == QLatin1String("ReferenceRepairedDlg"))
        return videolayouts::ReferenceRepairedDlg(language);
    if (window == QLatin1String("SaveDlgClass"))
        return videolayouts::SaveDlgClass(language);
    if (window == QLatin1String("StopDlg"))
        return videolayouts::StopDlg(language);
    return videolayouts::repairFinishDialog(language);
}

// The order counts: textFit collects its misfits window by window in this order and compares them
// with an ordered list.
const QStringList kWindows = {"VideoRepairWindow", "AdvancedRepairDlg", "CloseApplicationDlg",  "ReferenceFileDlg",
                              "ReferenceRepairedDlg", "SaveDlgClass", "StopDlg", "repairFinishDialog"};

// findChild looks only below the widget it is called on, so the top itself needs a name of its own
// in the data rows. An unknown name gives null, which the caller has to check.
QWidget *Widget(QWidget *top, const QString &name)
{
    return name == QLatin1String("window") ? top : top->findChild<QWidget *>(name);
}

// Must differ from a default QFont, since LaidOut takes a default font to mean that the form's
// font is kept.
QFont ButtonFont()
{
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setBold(true);
    return font;
}

// The texts the windows set in code, with the fonts they set with them.
struct CodeText
{
    // Every pair must name a QLabel or a QAbstractButton that exists in that window's form:
    // LaidOut uses the found widget without a check and casts whatever is not a label to a button.
    const char *window, *widget;
    QString text;
    QFont font; // a default QFont: the form's font stays
};

// Built at the first call and not as a global, because fonts need the application object that
// QTEST_MAIN creates. The first call comes from LaidOut, so initTestCase has run by then too.
const std::vector<CodeText> &CodeTexts()
{
    static const QFont heading = [] {
        QFont font(QStringLiteral("Segoe UI semibold"), 14);
        font.setBold(true);
        return font;
    }();
    static const QFont subheading = [] {
        QFont font(QStringLiteral("Segoe UI semibold"), 12);
        font.setBold(true);
        return font;
    }();
    static const std::vector<CodeText> texts = {
        {"VideoRepairWindow", "pushButton", "Add Videos", ButtonFont()},
        {"VideoRepairWindow", "saveBtn", "Save Repaired Files", ButtonFont()},
        {"VideoRepairWindow", "stopBtn", "Stop", ButtonFont()},
        {"VideoRepairWindow", "RepairBtn", "Repair", ButtonFont()},
        {"VideoRepairWindow", "stringLabl", "Repair Process Completed", QFont()},
        {"VideoRepairWindow", "stringLabl_2",
         "Click on the 'Save Repaired Files' to save all your repaired videos. Click the 'Preview' under Action column "
         "to preview repaired videos. ",
         QFont()},
        {"VideoRepairWindow", "label_5", "Add Your Corrupt Videos to Repair", heading},
        {"VideoRepairWindow", "label_6", "Repair Your Videos", subheading},
        {"VideoRepairWindow", "label_7",
         "Click 'Repair' button to fix corrupted videos. This may take a while depending on the number of videos "
         "and their size",
         QFont()},
        {"AdvancedRepairDlg", "label_8", "Kinoveld ", ButtonFont()},
        {"CloseApplicationDlg", "label_8", "Exit ", ButtonFont()},
        {"CloseApplicationDlg", "label_2", "Are you sure you want to exit?", QFont()},
        {"CloseApplicationDlg", "YesBtn", "Yes", ButtonFont()},
        {"CloseApplicationDlg", "NoBtn", "No", ButtonFont()},
        {"ReferenceFileDlg", "label_8", "Kinoveld ", ButtonFont()},
        {"ReferenceFileDlg", "RefBrowse_Btn", "Browse", ButtonFont()},
        {"ReferenceFileDlg", "cancle", "Cancel", QFont()},
        {"ReferenceFileDlg", "RefRepairBtn", "Repair", ButtonFont()},
        {"ReferenceRepairedDlg", "label_8", "Kinoveld ", ButtonFont()},
        {"ReferenceRepairedDlg", "label_2", "Video file repaired successfully!", QFont()},
        {"ReferenceRepairedDlg", "OkBtn", "OK", ButtonFont()},
        {"SaveDlgClass", "label_8", "Kinoveld ", ButtonFont()},
        {"SaveDlgClass", "LocBrowse_Btn", "Browse", ButtonFont()},
        {"SaveDlgClass", "cancle", "Cancel", ButtonFont()},
        {"SaveDlgClass", "Save", "Save", ButtonFont()},
        {"StopDlg", "label_8", "Kinoveld ", ButtonFont()},
        {"StopDlg", "OkBtn_2", "Yes", ButtonFont()},
        {"StopDlg", "OkBtn", "No", ButtonFont()},
        {"StopDlg", "label_2", "Do you want to stop the current process?", QFont()},
        {"StopDlg", "label_6", "You can't resume the process from this point. All the changes will be discarded. ",
         QFont()},
        {"repairFinishDialog", "label_8", "Kinoveld ", ButtonFont()},
        {"repairFinishDialog", "repairedLabl", " Repair process completed.", QFont()},
        {"repairFinishDialog", "OkBtn", "OK", ButtonFont()},
    };
    return texts;
}

// The window laid out for a language at scale 1 with its code texts.
std::unique_ptr<QWidget> LaidOut(const QString &window, int language)
{
    auto top = BuildForm(window);
    // The scale is given twice in effect: TableOf uses its default of 1 to choose the rows, and
    // this call uses 1 to multiply them. The two have to agree for the layout to be one the
    // windows can show.
    ApplyLayoutTable(top.get(), TableOf(window, language), 1.0f);
    for (const CodeText &code : CodeTexts()) {
        if (window != QLatin1String(code.window))
            continue;
        QWidget *widget = top->findChild<QWidget *>(QLatin1String(code.widget));
        // The test has to come before setFont: setting a default QFont would replace the font the
        // form gave the widget and change what TextFits measures.
        if (code.font != QFont())
            widget->setFont(code.font);
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(code.text);
        else
            static_cast<QAbstractButton *>(widget)->setText(code.text);
    }
    return top;
}

// Whether a widget's text fits it: one line within the width, a wrapped
// label within its height; a check mark takes its room beside the text.
bool TextFits(const QWidget *widget, const QString &text)
{
    // The metrics come from the widget's present font, so the font must be set before this is
    // called. The text is passed apart from the widget, which lets textFit measure strings the
    // label does not hold at the moment.
    const QFontMetrics metrics = widget->fontMetrics();
    const auto *label = qobject_cast<const QLabel *>(widget);
    const bool wraps = label && label->wordWrap();
    // Rich text goes through a document because font metrics would count the tags as visible
    // characters.
    if (Qt::mightBeRichText(text)) {
        QTextDocument document;
        document.setDefaultFont(widget->font());
        // A QTextDocument has a margin of its own by default, which would be added to both width
        // and height and report misfits that are not there.
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (!wraps)
            return document.idealWidth() <= widget->width();
        // The width must be set before the size is read, as the height depends on where the lines
        // break at that width.
        document.setTextWidth(widget->width());
        return document.size().height() <= widget->height();
    }
    // The height of 10000 is only there to give the text room to run on; the number of lines
    // follows from the width, and the resulting height is what gets compared. A text that needs
    // three lines in a label two lines high is a misfit.
    if (wraps)
        return metrics.boundingRect(QRect(0, 0, widget->width(), 10000), Qt::TextWordWrap, text).height()
               <= widget->height();
    int room = widget->width();
    // The indicator and the gap after it are taken from the style in use. If it reports 13 and 6
    // pixels, a check box 150 wide leaves 131 for its text.
    if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)) {
        const bool radio = qobject_cast<const QRadioButton *>(widget);
        room -= widget->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth)
                + widget->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                     : QStyle::PM_CheckBoxLabelSpacing);
    }
    return metrics.horizontalAdvance(text) <= room;
}

// Check boxes and radio buttons are covered by the QAbstractButton branch. Any other widget gives
// an empty string, which textFit takes as nothing to measure.
QString ShownText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before all of
// them, and calls a slot ending in _data to fill the rows for the test of the same name. A new
// test has to be a private slot to be run at all.
class TestVideoLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowRows_data();
    void mainWindowRows();
    void sharedRows_data();
    void sharedRows();
    void dialogRows_data();
    void dialogRows();
    void placedNamesExistOnce();
    void dialogAtScale();
    void textFit_data();
    void textFit();
    void everyPictureDecodes();
    void screenshots();
};

void TestVideoLayouts::initTestCase()
{
    // Both calls have to come before any test: textFit measures with the fonts that are in place
    // at that time, and everyPictureDecodes reads the names under :/images/.
    platform::InstallFontSubstitutes();
    InitVideoRepairPictures();
}

void TestVideoLayouts::mainWindowRows_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    // The rectangles are the expected results after scaling, not the table's values. The window is
    // 850 by 600 in the table, so 1.5 gives 1275 by 900.
    QTest::newRow("German 1.5 window") << int(LanguageDE) << 1.5f << 0 << "window" << QRect(0, 0, 1275, 900);
    // Shows truncation: the German row is (620, 545, 210, 32), and 545 times 1.5 is 817.5, which
    // must become 817 and not 818.
    QTest::newRow("German 1.5 saveBtn") << int(LanguageDE) << 1.5f << 0 << "saveBtn" << QRect(930, 817, 315, 48);
    // The size 146 by 40 is also the size of Repair.png in the 125-DPI set, checked at the end of
    // everyPictureDecodes, so button and picture have to change together.
    QTest::newRow("English 1.25 RepairBtn") << int(LanguageEN) << 1.25f << 0 << "RepairBtn" << QRect(887, 681, 146, 40);
    // From the English row (680, 545, 152, 32): 599.5 becomes 599, 167.2 becomes 167 and 35.2
    // becomes 35.
    QTest::newRow("English 1.1 saveBtn") << int(LanguageEN) << 1.1f << 0 << "saveBtn" << QRect(748, 599, 167, 35);
    QTest::newRow("repair page sized") << int(LanguageEN) << 1.0f << 0 << "frame_2" << QRect(0, 0, 850, 600);
    // Korean is the fallback for a value on either side of the range. The width tells it apart
    // from English: 200 here against 190 in the English title row.
    QTest::newRow("no language: Korean") << kNoLanguage << 1.0f << 0 << "label" << QRect(332, 1, 200, 25);
    QTest::newRow("negative language: Korean") << -1 << 1.0f << 0 << "label_2" << QRect(332, 1, 200, 25);
    QTest::newRow("Korean") << int(LanguageKO) << 1.0f << 0 << "label" << QRect(332, 1, 200, 25);
    QTest::newRow("English title") << int(LanguageEN) << 1.0f << 0 << "label" << QRect(332, 1, 190, 25);
    QTest::newRow("French as German") << int(LanguageFR) << 1.0f << 0 << "saveBtn" << QRect(620, 545, 210, 32);
    QTest::newRow("Brazilian as German") << int(LanguageBR) << 1.0f << 0 << "Select_All" << QRect(22, 150, 150, 17);
    QTest::newRow("Hindi as English") << int(LanguageHI) << 1.0f << 0 << "saveBtn" << QRect(680, 545, 152, 32);
    QTest::newRow("Japanese") << int(LanguageJA) << 1.0f << 0 << "stringLabl_2" << QRect(22, 101, 790, 50);
    QTest::newRow("Chinese icon") << int(LanguageCN) << 1.0f << 0 << "logolabl" << QRect(22, 5, 24, 24);
    QTest::newRow("Chinese second icon") << int(LanguageCN) << 1.0f << 0 << "logolabl_2" << QRect(12, 5, 24, 24);
    QTest::newRow("More Tools placed") << int(LanguageEN) << 1.0f << 0 << "MoreToolBtn" << QRect(720, 40, 20, 20);
    QTest::newRow("separator placed") << int(LanguageEN) << 1.0f << 0 << "SeperateLbl_10" << QRect(750, 42, 1, 16);
    // With option 1 the table must not touch these two widgets. Scale 1.5 makes a slip visible,
    // since the table's (720, 40, 20, 20) would turn into (1080, 60, 30, 30) while the marker from
    // BuildForm stays as it is.
    QTest::newRow("More Tools left alone") << int(LanguageDE) << 1.5f << 1 << "MoreToolBtn" << QRect(1, 1, 5, 5);
    // The expected rectangle is the one the form gives the separator, unscaled.
    QTest::newRow("separator left alone") << int(LanguageDE) << 1.5f << 1 << "SeperateLbl_10" << QRect(57, 37, 1, 28);
    // Only option 1 leaves the button out; 2 gives the same place as option 0.
    QTest::newRow("option 2 has no effect") << int(LanguageEN) << 1.0f << 2 << "MoreToolBtn" << QRect(720, 40, 20, 20);
}

// The table of a language applied to the main window form at a scale.
void TestVideoLayouts::mainWindowRows()
{
    QFETCH(int, language);
    QFETCH(float, scale);
    QFETCH(int, option);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    auto top = BuildForm("VideoRepairWindow");
    ApplyLayoutTable(top.get(), videolayouts::MainWindow(language, option), scale);
    QWidget *placed = Widget(top.get(), widget);
    // Stops the row here when the name is not in the form, before the pointer is used.
    QVERIFY(placed);
    QCOMPARE(placed->geometry(), rect);
    // Equal minimum and maximum mean that the size was fixed, which the applier does only for what
    // it places. The width limit leaves out the widgets with option 1, 5 and 1 wide, which were
    // never placed; the separator that was placed is 1 wide and is skipped with them.
    if (widget == QLatin1String("window") || rect.width() > 5)
        QCOMPARE(placed->minimumSize(), placed->maximumSize());
}

void TestVideoLayouts::sharedRows_data()
{
    QTest::addColumn<QString>("window");
    // Names the widgets that may differ from English. The test does not demand that they do, so a
    // name too many passes unnoticed, while a missing one fails as soon as a language moves that
    // widget.
    QTest::addColumn<QStringList>("changing");
    QTest::newRow("main window") << "VideoRepairWindow"
                                 << QStringList{"pushButton", "SelectAllBtn", "label", "label_5", "label_6",
                                                "label_7", "logolabl", "SeperateLbl_2", "label_2", "logolabl_2",
                                                "saveBtn", "stringLabl", "stringLabl_2", "Select_All"};
    QTest::newRow("advanced repair") << "AdvancedRepairDlg"
                                     << QStringList{"NextBtn", "cancle", "LearnMoreLink", "label", "label_3",
                                                    "label_2", "label_5"};
    QTest::newRow("exit") << "CloseApplicationDlg" << QStringList{"label_2"};
    QTest::newRow("sample") << "ReferenceFileDlg" << QStringList{"RefRepairBtn", "cancle", "label", "refe_CheckBox"};
    // The empty list means that every language must give this dialog the very same rectangles.
    QTest::newRow("repaired") << "ReferenceRepairedDlg" << QStringList{};
    QTest::newRow("save") << "SaveDlgClass" << QStringList{"RefPath_Edit", "defaultLoc", "customLoc"};
    QTest::newRow("stop") << "StopDlg" << QStringList{"label_2", "label_6"};
    QTest::newRow("finished") << "repairFinishDialog" << QStringList{"repairedLabl"};
}

// Every language, and no language, places the same widgets in the same
// order in a window of the same size; only the widgets that change with the
// language leave their English rectangle.
void TestVideoLayouts::sharedRows()
{
    QFETCH(QString, window);
    QFETCH(QStringList, changing);
    const LayoutTable english = TableOf(window, LanguageEN);
    // Thirteen passes: the languages 0 to 10 and one value outside on each side.
    for (int language = -1; language <= kNoLanguage; ++language) {
        const LayoutTable table = TableOf(window, language);
        QCOMPARE(table.size, english.size);
        // Has to stand before the loop: a failed QCOMPARE leaves the test, so the index into the
        // English rows below cannot run past their end.
        QCOMPARE(table.places.size(), english.places.size());
        for (size_t i = 0; i < table.places.size(); ++i) {
            const LayoutPlace &place = table.places[i];
            // The names are C strings; wrapping them compares their characters, where the bare
            // pointers could differ for equal names.
            QCOMPARE(QLatin1String(place.name), QLatin1String(english.places[i].name));
            if (!changing.contains(QLatin1String(place.name)))
                QVERIFY2(place.rect == english.places[i].rect,
                         qPrintable(QStringLiteral("%1 in language %2").arg(place.name).arg(language)));
        }
    }
}

void TestVideoLayouts::dialogRows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    const QString advanced = QStringLiteral("AdvancedRepairDlg");
    // The link stands below the advice at every step, never over its text.
    QTest::newRow("link English 1.0") << advanced << int(LanguageEN) << 1.0f << "LearnMoreLink" << QRect(110, 240, 90, 26);
    QTest::newRow("link English 1.5") << advanced << int(LanguageEN) << 1.5f << "LearnMoreLink" << QRect(110, 240, 90, 26);
    // The German advice starts at 35 and is 201 high, so it covers up to 235. A link at 238 clears
    // it by two pixels, and a taller label would need the link moved as well.
    QTest::newRow("link German 1.25") << advanced << int(LanguageDE) << 1.25f << "LearnMoreLink" << QRect(97, 238, 120, 26);
    QTest::newRow("advanced German text") << advanced << int(LanguageDE) << 1.0f << "label" << QRect(97, 35, 400, 201);
    QTest::newRow("exit German") << "CloseApplicationDlg" << int(LanguageDE) << 1.0f << "label_2" << QRect(102, 55, 300, 50);
    QTest::newRow("exit Italian") << "CloseApplicationDlg" << int(LanguageIT) << 1.0f << "label_2" << QRect(102, 55, 300, 50);
    QTest::newRow("exit Hindi") << "CloseApplicationDlg" << int(LanguageHI) << 1.0f << "label_2" << QRect(102, 55, 280, 41);
    // Must equal the Hindi row above it: here the fallback has the 280 wide rectangle and not the
    // 300 of German and Italian.
    QTest::newRow("exit no language") << "CloseApplicationDlg" << kNoLanguage << 1.0f << "label_2" << QRect(102, 55, 280, 41);
    QTest::newRow("sample Spanish") << "ReferenceFileDlg" << int(LanguageES) << 1.0f << "refe_CheckBox" << QRect(30, 140, 471, 27);
    QTest::newRow("save Brazilian") << "SaveDlgClass" << int(LanguageBR) << 1.0f << "defaultLoc" << QRect(90, 40, 401, 30);
    QTest::newRow("save English") << "SaveDlgClass" << int(LanguageEN) << 1.0f << "customLoc" << QRect(90, 70, 241, 30);
    QTest::newRow("stop Japanese question") << "StopDlg" << int(LanguageJA) << 1.0f << "label_2" << QRect(107, 41, 301, 41);
    // Japanese and Korean share the question's rectangle but not the warning's: 350 wide here
    // against 341 in Korean.
    QTest::newRow("stop Japanese warning") << "StopDlg" << int(LanguageJA) << 1.0f << "label_6" << QRect(107, 75, 350, 41);
    QTest::newRow("stop Korean question") << "StopDlg" << int(LanguageKO) << 1.0f << "label_2" << QRect(107, 41, 301, 41);
    QTest::newRow("stop Korean warning") << "StopDlg" << int(LanguageKO) << 1.0f << "label_6" << QRect(107, 75, 341, 41);
    QTest::newRow("stop German") << "StopDlg" << int(LanguageDE) << 1.0f << "label_2" << QRect(107, 40, 301, 41);
    QTest::newRow("finished German") << "repairFinishDialog" << int(LanguageDE) << 1.0f << "repairedLabl" << QRect(107, 65, 320, 60);
    QTest::newRow("finished English") << "repairFinishDialog" << int(LanguageEN) << 1.0f << "repairedLabl" << QRect(107, 65, 320, 45);
}

void TestVideoLayouts::dialogRows()
{
    QFETCH(QString, window);
    QFETCH(int, language);
    QFETCH(float, scale);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    const LayoutTable table = TableOf(window, language, scale);
    // Reads the rectangle straight from the table without building a form, so no scale or
    // truncation enters the comparison.
    QCOMPARE(table.RectOf(qPrintable(widget)), rect);
    // Both rectangles come from the same table and are unscaled, so they can be compared directly.
    // This covers each link row, whatever language or step it names.
    if (widget == QLatin1String("LearnMoreLink"))
        QVERIFY(!rect.intersects(table.RectOf("label")));
}

// The applier passes over a name its window lacks, so a misspelt row would
// leave its widget unplaced without a word: every placed name is a widget
// of the window's form, and only one, in every language and at every step.
void TestVideoLayouts::placedNamesExistOnce()
{
    for (const QString &window : kWindows) {
        // One form serves all languages and steps of a window, since the tables are only read here
        // and nothing is applied to it. For the main window the button added in BuildForm is
        // needed, as the table for option 0 places MoreToolBtn.
        auto top = BuildForm(window);
        for (int language = -1; language <= kNoLanguage; ++language) {
            for (float scale : {1.0f, 1.25f, 1.5f}) {
                for (const LayoutPlace &place : TableOf(window, language, scale).places) {
                    // The search goes through all levels of children but leaves out the top
                    // widget. A count of 0 means a misspelt row; 2 or more would leave it open
                    // which widget the applier moves.
                    const int count = top->findChildren<QWidget *>(QLatin1String(place.name)).size();
                    QVERIFY2(count == 1, qPrintable(window + QLatin1Char(' ') + QLatin1String(place.name)));
                }
            }
        }
    }
}

// A dialog's table at 1.5: the fixed size and a rectangle, truncated.
void TestVideoLayouts::dialogAtScale()
{
    auto stop = BuildForm("StopDlg");
    ApplyLayoutTable(stop.get(), videolayouts::StopDlg(LanguageJA), 1.5f);
    // The table's size is 498 by 174. Checking minimum and maximum shows that the user cannot
    // resize the dialog.
    QCOMPARE(stop->minimumSize(), QSize(747, 261));
    QCOMPARE(stop->maximumSize(), QSize(747, 261));
    // From (107, 75, 350, 41): 160.5, 112.5 and 61.5 lose their halves, and 350 gives 525 exactly.
    QCOMPARE(stop->findChild<QWidget *>("label_6")->geometry(), QRect(160, 112, 525, 61));
    auto advanced = BuildForm("AdvancedRepairDlg");
    // The scale is passed to both calls: the first chooses the rows for the picture step, the
    // second multiplies them.
    ApplyLayoutTable(advanced.get(), videolayouts::AdvancedRepairDlg(LanguageEN, 1.25f), 1.25f);
    // 510 by 275 gives 637.5 by 343.75, so the height shows truncation clearly: rounding would
    // make it 344.
    QCOMPARE(advanced->size(), QSize(637, 343));
    // The unscaled link (110, 240, 90, 26) gives 137.5, 300, 112.5 and 32.5 before truncation.
    QCOMPARE(advanced->findChild<QWidget *>("LearnMoreLink")->geometry(), QRect(137, 300, 112, 32));
}

void TestVideoLayouts::textFit_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("misfits");
    // The rows that do not hold their English texts in Roboto; the tables
    // stay as they are until the translations exist to tune them by. The
    // finish dialog's link is a few pixels too narrow for its bold,
    // underlined text.
    const QStringList known = {"repairFinishDialog/referenceBtn"};
    QTest::newRow("English") << int(LanguageEN) << known;
    QTest::newRow("German") << int(LanguageDE) << known;
}

// Every label and button with a text from the forms or set in code, laid
// out at scale 1: the text within the width (a wrapped label: within the
// height). The English texts stand in for German ones until a catalogue
// exists; the misfits found are the ones listed.
void TestVideoLayouts::textFit()
{
    QFETCH(int, language);
    QFETCH(QStringList, misfits);
    QStringList found;
    for (const QString &window : kWindows) {
        auto top = LaidOut(window, language);
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            const QString text = ShownText(widget);
            // Each misfit is written as window/widget, the form used in the expected list.
            if (!text.isEmpty() && !TextFits(widget, text))
                found << window + QLatin1Char('/') + widget->objectName();
        }
        // The repair page's other two headings.
        if (window == QLatin1String("VideoRepairWindow")) {
            // LaidOut puts only the completed texts into these two labels. The other pairs are
            // measured against the same labels, with their font and size, without being set.
            auto *heading = top->findChild<QLabel *>("stringLabl");
            auto *detail = top->findChild<QLabel *>("stringLabl_2");
            for (const auto &pair : {std::make_pair(QStringLiteral("Advance Repair Running"),
                                                    QStringLiteral("Please wait while the 'Advance Repair' process is "
                                                                   "running.")),
                                     std::make_pair(QStringLiteral("Repairing selected videos"),
                                                    QStringLiteral("This may take a while, depending on the number of "
                                                                   "videos and their file size. Please wait while the "
                                                                   "process is completed."))}) {
                // The text is added to the entry because one label is tried with several texts,
                // and the name alone would not tell which one is too long.
                if (!TextFits(heading, pair.first))
                    found << QStringLiteral("VideoRepairWindow/stringLabl: ") + pair.first;
                if (!TextFits(detail, pair.second))
                    found << QStringLiteral("VideoRepairWindow/stringLabl_2: ") + pair.second;
            }
        }
    }
    // Widgets that share an object name, or have none, would otherwise give the same entry more
    // than once.
    found.removeDuplicates();
    // A failed comparison of lists reports only the first difference, so the whole list is written
    // out first.
    if (found != misfits)
        qInfo() << "misfits:" << found;
    // The lists must be equal in both directions: a new misfit fails, and so does a listed one
    // that has come to fit, which then has to be taken off the list.
    QCOMPARE(found, misfits);
}

// Every picture the windows ask for, in each of the three sets, and every
// whole name written in the program's sources, decodes. The two the main
// window form names (its icon and the first page's background) are not the
// program's: the window sets its own.
void TestVideoLayouts::everyPictureDecodes()
{
    // Each of these names must exist in all three sets. Resource names are matched exactly, so the
    // spaces and odd spellings belong to the names and have to stay as the files have them.
    const QStringList common = {
        "img_Add.png", "img_AddHover.png", "Remove_Normal.png", "Remove_selected.png", "Remove_Disable.png",
        "Repair.png", "Repair- Disable.png", "Save Repaired Files2.png", "Save Repaired Files.png", "stop.png",
        "Preview.png", "Preview-Disable.png", "Back_Nor.bmp", "Back_H.bmp", "Back-Disable.bmp", "help-N.bmp",
        "help-H.bmp", "help_D.bmp", "Info-N.bmp", "Info-H.bmp", "Info-D.bmp", "m1b.png", "m1.png", "m1a.png",
        "m 2b.png", "m 2a.png", "m 2.png", "close_2.png", "close.png", "close_1.png", "img_SelectCheckBox.png",
        "img_UnSelectCheckBox.png", "img_PartiallyCheckBox.png", "24.png", "img_CompanyLogo.png",
        "img_MenuSeperator.png", "top ribbon.png", "img_MenuIcon.png", "img_MenuIconHover.png", "Recover-Drive.png",
        "photo-repair.png", "Moniter-drive.png", "Recover-Photo.png", "img_Line.png", "next.png", "c-1.png",
        "Advance-repair-updated-icon.png", "Yes.png", "No-2.png", "No_select.png", "Help.png", "Info.png",
        "Mark.png", "Browser 1.png", "Browser 2.png", "OK- Normal.png", "OK- Hot.png", "OK _select.png",
        "Cancel- Normal.png", "SaveBtn.png", "img_MediumButton.png", "img_BigButtonActive.png"};
    // Names that differ between the sets, sometimes only in the ending: .bmp at 96 and .BMP at 125
    // are different resource names.
    const QList<QPair<QString, QStringList>> sets = {
        {"96-DPI",
         {"M-N.png", "M-H.png", "M-D.png", "Update -N.bmp", "Update -H.bmp", "Update -D.bmp", "Lang- FlagNormal.bmp",
          "Lang- Flag 1.bmp", "Lang- Flag disable.bmp", "img_About.png"}},
        {"125-DPI",
         {"M-N.bmp", "M-H.bmp", "M-D.bmp", "Update -N.BMP", "Update -H.BMP", "Update -D.BMP",
          "Lang- Flag 125 hot.bmp", "Lang- Flag hover.bmp", "Lang- Flag disable.bmp", "about.png",
          "Repair smallD.png"}},
        {"144-DPI",
         {"M-N.png", "M-H.png", "M-D.png", "Update -N.BMP", "Update -H.BMP", "Update -D.BMP", "Lang- Flag N.bmp",
          "Lang- Flag 150 hot.bmp", "Lang- Flag disable 150 hot.bmp", "img_About.png", "Repair smallD.png"}},
    };
    QStringList pictures;
    for (const auto &set : sets) {
        const QString folder = QStringLiteral(":/images/%1/").arg(set.first);
        for (const QString &name : common + set.second)
            pictures << folder + name;
        // Two pictures for each of eleven codes in each of three sets, 66 names in all. These
        // codes are the ones in the file names.
        for (const char *code : {"EN", "GR", "FR", "IT", "ES", "JN", "CN", "KO", "DU", "BR", "HI"}) {
            pictures << folder + QStringLiteral("Add file%1.png").arg(QLatin1String(code))
                     << folder + QStringLiteral("Add filepress%1.png").arg(QLatin1String(code));
        }
    }
    // Without the variable the file name is empty and open fails, so a run outside the build's
    // setup fails here and does not pass with part of the names unchecked.
    QFile literals(qEnvironmentVariable("SX_PICTURE_LITERALS"));
    QVERIFY2(literals.open(QIODevice::ReadOnly | QIODevice::Text), "the build's list of picture names is missing");
    const QStringList notOurs = {":/images/img_Product.png", ":/images/Home.png"};
    for (const QByteArray &line : literals.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        // Splitting at line ends leaves an empty piece after the last one, and trimming has
        // removed any stray spaces or carriage return.
        if (name.isEmpty() || notOurs.contains(name))
            continue;
        // A full resource path is checked as it stands. A bare name belongs to no set yet, so it
        // must exist in all of them: Mark.png becomes three paths, one for each folder.
        if (name.startsWith(QLatin1String(":/images/")))
            pictures << name;
        else
            for (const auto &set : sets)
                pictures << QStringLiteral(":/images/%1/").arg(set.first) + name;
    }
    // Names from the sources often repeat those listed above; each picture is then decoded once.
    pictures.removeDuplicates();
    // QImage is null both when the name does not exist and when the data cannot be decoded. The
    // first such picture ends the test with its path as the message.
    for (const QString &picture : pictures)
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
    // A set is larger than the one below it in proportion.
    QCOMPARE(QImage(":/images/125-DPI/Repair.png").size(), QSize(146, 40));
    // A picture of 117 by 32 gives 175.5 by 48 at 1.5 and 146.25 by 40 at 1.25; truncated, these
    // are the two sizes expected, the same rule the layout uses.
    QCOMPARE(QImage(":/images/144-DPI/Repair.png").size(), QSize(175, 48));
}

// Each window laid out in English at scale 1 with its texts, both pages of
// the main window, for a person to look at.
void TestVideoLayouts::screenshots()
{
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    // Without a folder the test counts as skipped, not as passed, and nothing is written.
    if (folder.isEmpty())
        QSKIP("no screenshot folder given");
    QDir().mkpath(folder);
    for (const QString &window : kWindows) {
        auto top = LaidOut(window, LanguageEN);
        if (window == QLatin1String("VideoRepairWindow")) {
            // This page fills the whole window, (0, 0, 850, 600), so it is grabbed first and then
            // hidden; the grab of the top below can then show the other page. The two pictures get
            // different names, the first ending in _repair.
            QWidget *repairPage = top->findChild<QWidget *>("frame_2");
            QVERIFY(repairPage->grab().save(folder + QStringLiteral("/video_%1_repair.png").arg(window)));
            repairPage->hide();
        }
        QVERIFY(top->grab().save(folder + QStringLiteral("/video_%1.png").arg(window)));
    }
}

// Creates the QApplication that every widget and font here needs, then runs the slots. The include
// after it is needed because a class with Q_OBJECT is defined in a source file, and it must come
// after that class.
QTEST_MAIN(TestVideoLayouts)
#include "tst_video_layouts.moc"
