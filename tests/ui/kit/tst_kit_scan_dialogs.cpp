// The scan-flow dialogs and the save-finished panel on the kit frame
// (offscreen): per-language geometry at three scales, each dialog's frame
// choices, answers, the large-preview rule on the user store, the panel's
// folder links, the image notice's idle repaints, the busy animations, the
// move above the screen centre, bad input and pictures per theme, language
// and scale.
#include "platform/Platform.h"
#include "ui/kit/DeepScanInfoDlg.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/FullVersionDlg.h"
#include "ui/kit/ImageCreatedMessageDlg.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MemoryWarning.h"
#include "ui/kit/MsgInfoDlg.h"
#include "ui/kit/RawZozozudiMessage.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/kit/SwitchToDeepScanDialog.h"
#include "ui/main/MainWindow.h"

#include "FakePlatform.h"
#include "KitTestSupport.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMovie>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>
#include <sys/stat.h>

namespace {

// The answer slot MakeDialog gives to MemoryWarning. It lives at file scope because the factory
// returns the dialog while the dialog still holds the pointer, so a local there would be gone. The
// test that reads an answer passes its own variable instead.
int gMemoryAnswer = 0;

// The keys that MakeDialog and GeometryOf both switch on, and that the looping tests walk through.
// Both functions treat a key they don't recognise as the save panel, so a new kind needs a branch
// in each of them as well as an entry here; a misspelt key builds and measures the save panel
// without any error.
const QStringList kKinds{"memoryWarning", "memoryConfirm", "imageCreated", "scanCompleted", "fullVersion",
                         "rawScan",       "switchDeep",    "fileMask",     "deepScanInfo",  "save"};

// Builds one dialog by its key. The caller owns the result even when a parent is given: the
// unique_ptr deletes the dialog first and Qt then takes it off the parent's child list, so it is
// not deleted twice as long as the parent outlives the pointer.
std::unique_ptr<KitDialog> MakeDialog(const QString &kind, int pageId = PageRecoverFrom, QWidget *parent = nullptr)
{
    if (kind == QLatin1String("memoryWarning"))
        return std::make_unique<MemoryWarning>(pageId, &gMemoryAnswer, parent);
    if (kind == QLatin1String("memoryConfirm"))
        return std::make_unique<MemoryWarnConfirm>(pageId, parent);
    if (kind == QLatin1String("imageCreated"))
        return std::make_unique<ImageCreatedMessageDlg>(pageId, parent);
    if (kind == QLatin1String("scanCompleted"))
        return std::make_unique<MsgInfoDlg>(pageId, parent);
    if (kind == QLatin1String("fullVersion"))
        return std::make_unique<FullVersionDlg>(pageId, parent);
    if (kind == QLatin1String("rawScan"))
        return std::make_unique<RawZozozudiMessage>(pageId, parent);
    // This dialog takes no page, so pageId is dropped here and has no effect for this kind.
    if (kind == QLatin1String("switchDeep"))
        return std::make_unique<SwitchToDeepScanDialog>(parent);
    if (kind == QLatin1String("fileMask"))
        return std::make_unique<FileMask>(pageId, parent);
    if (kind == QLatin1String("deepScanInfo"))
        return std::make_unique<DeepScanInfoDlg>(pageId, parent);
    // Reached by "save" and by every key not matched above.
    return std::make_unique<SaveMessageWdgt>(pageId, parent);
}

bool In(int language, std::initializer_list<int> languages)
{
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

// The tables as the dialogs' designs give them.
ExpectedGeometry GeometryOf(const QString &kind, int language)
{
    // English alone gets a lower and shorter description label in both memory dialogs: it starts
    // at 46 instead of 36, leaving room for longer translations to begin higher.
    const bool en = language == LanguageEN;
    if (kind == QLatin1String("memoryWarning")) {
        // The Abort button's width follows its translated text: 105 unless the language is listed,
        // 165 in German for instance. The Continue button keeps 105 in every language, so only
        // this one number varies in the strip.
        int abort = 105;
        if (language == LanguageDE)
            abort = 165;
        else if (In(language, {LanguageFR, LanguageIT}))
            abort = 160;
        else if (In(language, {LanguageES, LanguageJA}))
            abort = 125;
        else if (language == LanguageBR)
            abort = 115;
        return {QSize(465, 203),
                {{"m_pBackgroundFrame", QRect(0, 0, 465, 203)},
                 {"PixmapLabel", QRect(18, 46, 64, 64)},
                 // The strip's maximum size is not scaled.
                 {"frame", QRect(0, 166, 465, 32), false, false, QSize(492, 40)},
                 {"m_pTitleLabel", QRect(0, 0, 465, 30)},
                 {"TopDescLabel", en ? QRect(96, 46, 360, 110) : QRect(96, 36, 360, 120)},
                 {"ContinueAnywayBtn", QRect(0, 0, 105, 20), true},
                 {"AbortImmediatelyBtn", QRect(0, 0, abort, 20), true}}};
    }
    if (kind == QLatin1String("memoryConfirm"))
        return {QSize(465, 203),
                {{"m_pBackgroundFrame", QRect(0, 0, 465, 203)},
                 {"PixmapLabel", QRect(18, 46, 64, 64)},
                 {"frame", QRect(0, 166, 465, 32), false, false, QSize(492, 40)},
                 {"m_pTitleLabel", QRect(0, 0, 465, 30)},
                 {"TopDescLabel", en ? QRect(96, 46, 360, 95) : QRect(96, 36, 360, 120)},
                 {"OkBtn", QRect(0, 0, 103, 20), true, true}}};
    // One table for all languages. The button's rectangle is small because it is given relative to
    // the strip: 9 down inside a frame that starts at 138 puts it 147 below the dialog's top.
    if (kind == QLatin1String("imageCreated"))
        return {QSize(410, 177),
                {{"m_pBackgroundFrame", QRect(0, 0, 410, 177)},
                 {"frame", QRect(1, 138, 409, 40)},
                 {"OkButton", QRect(312, 9, 80, 20)},
                 {"label", QRect(20, 44, 64, 64)},
                 {"textEdit", QRect(95, 36, 304, 100)},
                 {"m_pTitleLabel", QRect(0, 0, 410, 30)}}};
    if (kind == QLatin1String("scanCompleted")) {
        // Four languages need more lines for the deep scan hint, so the label starts 12 higher and
        // is 20 taller. It then ends at 130 + 57 = 187 instead of 142 + 37 = 179, and both stay
        // above the Close button at 194.
        const bool tall = In(language, {LanguageFR, LanguageBR, LanguageDU, LanguageHI});
        return {QSize(558, 241),
                {{"m_pBackgroundFrame", QRect(0, 0, 558, 241)},
                 {"m_pTitleLabel", QRect(0, 0, 558, 30)},
                 {"ImageLabel", QRect(35, 40, 58, 58)},
                 {"ScanCompleteLabel", QRect(108, 42, 437, 32)},
                 {"DataFoundLabel", QRect(108, 82, 438, 44)},
                 {"BulbLabel", QRect(48, 138, 36, 36)},
                 {"DeepScanInfoLabel", tall ? QRect(90, 130, 456, 57) : QRect(90, 142, 456, 37)},
                 {"CloseButton", QRect(468, 194, 80, 25)}}};
    }
    // The title label is 462 wide in a dialog of 464, so its width can't be derived from the
    // dialog's.
    if (kind == QLatin1String("fullVersion"))
        return {QSize(464, 220),
                {{"m_pBackgroundFrame", QRect(0, 0, 464, 220)},
                 {"m_pTitleLabel", QRect(0, 0, 462, 30)},
                 {"PixmapLabel", QRect(18, 49, 70, 70)},
                 {"label", QRect(93, 47, 351, 91)},
                 {"MessageCheck", QRect(90, 143, 351, 21)},
                 {"CancelButton", QRect(220, 180, 103, 20)},
                 {"ProceedButton", QRect(340, 180, 103, 20)}}};
    if (kind == QLatin1String("rawScan")) {
        // The four languages with the compact layout. In the others the dialog grows by 10 by 20,
        // the text by 10 by 20, and both buttons move 20 right and 20 down, for example Cancel
        // from 270, 200 to 290, 220.
        if (In(language, {LanguageEN, LanguageJA, LanguageCN, LanguageKO}))
            return {QSize(540, 240),
                    {{"m_pBackgroundFrame", QRect(0, 0, 540, 240)},
                     {"m_pTitleLabel", QRect(0, 0, 540, 30)},
                     {"PixmapLabel", QRect(20, 50, 72, 72)},
                     {"label", QRect(96, 40, 420, 151)},
                     {"CancelButton", QRect(270, 200, 110, 20)},
                     {"ProceedButton", QRect(393, 200, 110, 20)}}};
        // The title label keeps its 540 although this variant is 550 wide; only the background
        // frame follows the dialog.
        return {QSize(550, 260),
                {{"m_pBackgroundFrame", QRect(0, 0, 550, 260)},
                 {"m_pTitleLabel", QRect(0, 0, 540, 30)},
                 {"PixmapLabel", QRect(20, 50, 72, 72)},
                 {"label", QRect(96, 40, 430, 171)},
                 {"CancelButton", QRect(290, 220, 110, 20)},
                 {"ProceedButton", QRect(413, 220, 110, 20)}}};
    }
    // The table has no button: this notice offers none to press. Only the Japanese text label
    // differs, 9 taller than the others.
    if (kind == QLatin1String("switchDeep"))
        return {QSize(410, 170),
                {{"m_pBackgroundFrame", QRect(0, 0, 410, 170)},
                 {"m_pTitleLabel", QRect(0, 0, 410, 30)},
                 {"ProgressLabel", QRect(40, 64, 36, 36)},
                 {"DetailsLabel", language == LanguageJA ? QRect(82, 44, 311, 90) : QRect(82, 44, 311, 81)}}};
    // Two tables for one look. In the first the background frame starts under the title at 30 and
    // the contents count from the frame, so the movie label at 20 lands at 30 + 20 = 50, the
    // position the second table gives directly. The text (21 and 51) and the bar (60 and 90)
    // differ by the same 30.
    if (kind == QLatin1String("fileMask")) {
        // Design pixels at every scale; the bar's limits hold it 16 high.
        if (In(language, {LanguageDE, LanguageFR, LanguageIT, LanguageCN}))
            return {QSize(400, 151),
                    {{"m_pBackgroundFrame", QRect(0, 30, 400, 121), false, true},
                     {"m_pTitleLabel", QRect(0, 0, 400, 30), false, true},
                     {"MovieLabel", QRect(43, 20, 41, 41), false, true},
                     {"SearchLabel", QRect(90, 21, 301, 35), false, true},
                     {"progressBar", QRect(90, 60, 270, 16), false, true}}};
        return {QSize(400, 151),
                {{"m_pBackgroundFrame", QRect(0, 0, 400, 151), false, true},
                 {"m_pTitleLabel", QRect(0, 0, 400, 30), false, true},
                 {"MovieLabel", QRect(43, 50, 41, 41), false, true},
                 {"SearchLabel", QRect(90, 51, 301, 35), false, true},
                 {"progressBar", QRect(90, 90, 270, 16), false, true}}};
    }
    if (kind == QLatin1String("deepScanInfo"))
        return {QSize(440, 190),
                {{"m_pBackgroundFrame", QRect(0, 0, 440, 190)},
                 {"m_pTitleLabel", QRect(0, 0, 440, 30)},
                 {"PixmapLabel", QRect(15, 52, 70, 70)},
                 {"label", QRect(95, 36, 330, 110)},
                 {"YesButton", QRect(225, 156, 95, 20)},
                 {"NoButton", QRect(330, 156, 95, 20)}}};
    // The save panel: the same in every language but its links.
    int data = 81, hash = 81;
    // Only the widths of the two links vary. Each case sets both with a comma expression, so both
    // assignments run before the break; a case that names data alone keeps 81 for the hash link,
    // as Korean, Brazilian and Hindi do. The widest pair is Italian, 111 + 140 = 251, which still
    // fits the frame's 348.
    switch (language) {
    case LanguageDE: data = 111, hash = 100; break;
    case LanguageFR: data = 131, hash = 90; break;
    case LanguageIT: data = 111, hash = 140; break;
    case LanguageJA: data = 91, hash = 90; break;
    case LanguageKO:
    case LanguageBR: data = 91; break;
    case LanguageDU: data = 101, hash = 120; break;
    case LanguageHI: data = 66; break;
    default: break;
    }
    return {QSize(445, 193),
            {{"m_pBackgroundFrame", QRect(0, 0, 445, 193)},
             {"m_pTitleLabel", QRect(0, 0, 445, 30)},
             {"PixmapLabel", QRect(15, 52, 70, 70)},
             {"frame", QRect(90, 31, 348, 123)},
             {"DataZozozudiDescLabel", QRect(0, 0, 341, 36), true},
             {"HashDescLabel", QRect(0, 0, 339, 36), true},
             {"RecoverDataClickButton", QRect(0, 0, data, 23), true},
             {"HashClickButton", QRect(0, 0, hash, 23), true},
             {"OkButton", QRect(354, 164, 81, 20)}}};
}

// Names the Active group outright, so the colour doesn't depend on whether the widget's window
// happens to be active or was ever shown.
QColor WindowText(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::WindowText);
}

// Answers the next modal dialog with `answer` (from inside its exec()).
class ModalAnswer : public QObject
{
public:
    // A blocked exec() still runs an event loop, so a repeating 10 ms timer gets its turn there.
    // The object has to exist before the call that opens the dialog, since that call doesn't
    // return until the dialog is answered.
    explicit ModalAnswer(std::function<void(QDialog *)> answer) : m_answer(std::move(answer)) { startTimer(10); }
    // Counts the ticks that found a visible modal dialog. It ends at 1 when the first answer
    // closes the dialog and stays 0 when none was opened, which is how a test proves that no
    // question was asked.
    int seen = 0;

protected:
    void timerEvent(QTimerEvent *) override
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Ticks before the dialog appears, or after it was hidden, do nothing and aren't counted.
        if (!dialog || !dialog->isVisible())
            return;
        // Counted before the answer runs, so a dialog is recorded even if the answer returns early
        // from a check that failed.
        ++seen;
        m_answer(dialog);
    }

private:
    // Usually captures the test's locals by reference, so those must outlive this object.
    std::function<void(QDialog *)> m_answer;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data supplies
// the rows for the slot without the ending, and each QFETCH name and type must match a column
// added there.
class TestKitScanDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void geometry_data();
    void geometry();
    void frameChoices_data();
    void frameChoices();
    void textColours();
    void languageChange_data();
    void languageChange();
    void memoryAnswers_data();
    void memoryAnswers();
    void questions_data();
    void questions();
    void noticesClose_data();
    void noticesClose();
    void largePreviewRule_data();
    void largePreviewRule();
    void saveLinks_data();
    void saveLinks();
    void imageNoticeIdlesQuietly();
    void busyAnimations();
    void waitDialogRefusesWindowClose();
    void aboveScreenCentre_data();
    void aboveScreenCentre();
    void badInput();
    void pictures();
};

void TestKitScanDialogs::initTestCase()
{
    PrepareKitEnvironment();
}

void TestKitScanDialogs::cleanup()
{
    // Qt Test calls this after every test function and every data row, also when a check has
    // failed. The tests therefore change the theme, product, language and scale without putting
    // anything back themselves.
    ResetKitState();
}

void TestKitScanDialogs::cleanupTestCase()
{
    FinishKitEnvironment();
}

void TestKitScanDialogs::geometry_data()
{
    // One row for each combination of kind, language and scale. The helper adds the columns, so
    // their names have to stay "kind", "language" and "scale" for the fetches in geometry().
    AddKindLanguageScaleRows(kKinds);
}

void TestKitScanDialogs::geometry()
{
    QFETCH(QString, kind);
    QFETCH(int, language);
    QFETCH(float, scale);
    // Set before the dialog is built, so this test covers what a constructor lays out. A switch on
    // a dialog that already exists is the business of languageChange().
    UseLanguageAndScale(language, scale);
    const auto dialog = MakeDialog(kind);
    // Buttons placed by a strip layout: laid out as shown.
    dialog->show();
    // Gives posted events such as layout requests a turn, so the buttons have their final sizes
    // when they are read.
    QCoreApplication::processEvents();
    // The deleted list dialog is compared at 1.0 because its table holds at every scale. At 1.5,
    // for instance, the image notice is expected 410 * 1.5 = 615 wide while this dialog still has
    // to be 400.
    CompareGeometry(dialog.get(), GeometryOf(kind, language), kind == QLatin1String("fileMask") ? 1.0f : scale);
    // The completed notice's title label grows with the scale; the others' stays 30.
    QCOMPARE(dialog->TitleTextLabel()->maximumHeight(),
             kind == QLatin1String("scanCompleted") ? ScaledBy(30, scale) : 30);
}

// Each row is built over the same page, yet the backgrounds differ: a dialog picks its own colour
// and doesn't simply take the page's. The border does follow the page, with the one exception
// marked below.
void TestKitScanDialogs::frameChoices_data()
{
    QTest::addColumn<QString>("kind");
    // Held as int to compare with int(dialog->windowType()). The large preview, physical disk,
    // deep scan and save dialogs are tool windows, the other six plain dialogs.
    QTest::addColumn<int>("windowType");
    QTest::addColumn<QString>("background"); // Vibrant, over the recover-from page
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("title");
    // Object names of the widgets that must carry the translucent attribute. Widgets not named
    // here aren't checked either way.
    QTest::addColumn<QStringList>("translucent");
    const QString recoverFrom = GradientBackground("#4D859B");
    const QString result = GradientBackground("#596B9F");
    const QString imaging = GradientBackground("#699091");
    const QString border = QStringLiteral("border:1px solid #5F9AB1;");
    QTest::newRow("memory warning") << "memoryWarning" << int(Qt::Dialog) << result << border << "Low Memory"
                                    << QStringList{"TopDescLabel", "PixmapLabel", "frame"};
    QTest::newRow("memory confirmation") << "memoryConfirm" << int(Qt::Dialog) << result << border << "Low Memory"
                                         << QStringList{"TopDescLabel", "PixmapLabel", "frame"};
    QTest::newRow("image created") << "imageCreated" << int(Qt::Dialog) << imaging << border << "Image Created"
                                   << QStringList{"label", "frame"};
    QTest::newRow("scan completed") << "scanCompleted" << int(Qt::Dialog) << result << border << "Scan Completed"
                                    << QStringList{"BulbLabel",  "DataFoundLabel",    "DeepScanInfoLabel",
                                                   "ImageLabel", "ScanCompleteLabel", "m_pTitleLabel"};
    QTest::newRow("large preview") << "fullVersion" << int(Qt::Tool) << result << border << "Preview"
                                   << QStringList{"PixmapLabel", "label", "m_pTitleLabel"};
    QTest::newRow("physical disk") << "rawScan" << int(Qt::Tool) << recoverFrom << border
                                   << "Confirm Physical Disk Scan"
                                   << QStringList{"PixmapLabel", "label", "m_pTitleLabel"};
    // Its border is the scan result page's, whatever page it is over.
    QTest::newRow("switch to deep scan") << "switchDeep" << int(Qt::Dialog) << result << "border:1px solid #7488C2;"
                                         << "Deep Scan"
                                         << QStringList{"ProgressLabel", "DetailsLabel", "m_pTitleLabel"};
    QTest::newRow("deleted list") << "fileMask" << int(Qt::Dialog) << result << border << "Deleted List"
                                  << QStringList{"MovieLabel", "SearchLabel", "m_pTitleLabel"};
    QTest::newRow("deep scan question") << "deepScanInfo" << int(Qt::Tool) << result << border << "Deep Scan"
                                        << QStringList{"PixmapLabel", "label", "m_pTitleLabel"};
    QTest::newRow("save") << "save" << int(Qt::Tool) << recoverFrom << border << "Save"
                          << QStringList{"frame", "m_pTitleLabel", "PixmapLabel", "DataZozozudiDescLabel",
                                         "HashDescLabel"};
}

void TestKitScanDialogs::frameChoices()
{
    QFETCH(QString, kind);
    QFETCH(int, windowType);
    QFETCH(QString, background);
    QFETCH(QString, border);
    QFETCH(QString, title);
    QFETCH(QStringList, translucent);
    // The expected sheets hold the Vibrant colours, and the theme has to be in place before the
    // constructor writes its sheets.
    gApp.Theme = ThemeVibrant;
    const auto dialog = MakeDialog(kind, PageRecoverFrom);
    QCOMPARE(int(dialog->windowType()), windowType);
    // windowType() masks the hint bits away, so the frameless hint needs this check of its own.
    QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Salvorix"));
    // The body and the title strip must have the identical sheet, or a seam would show between
    // them where the gradient or colour differs.
    QCOMPARE(dialog->m_pBackgroundFrame->styleSheet(), background);
    QCOMPARE(dialog->m_pTitleLabel->styleSheet(), background);
    // The dialog's own sheet is just the border followed by the shared corner radii; anything
    // added to it makes this exact comparison fail.
    QCOMPARE(dialog->styleSheet(), border + kCornerRadii);
    QCOMPARE(dialog->TitleTextLabel()->text(), title);
    // The lookup result is used at once, so each name has to be the object name of a widget inside
    // the dialog.
    for (const QString &name : translucent)
        QVERIFY2(dialog->findChild<QWidget *>(name)->testAttribute(Qt::WA_TranslucentBackground), qPrintable(name));
}

// Checks colours in two ways: through the palette for plain labels, and through the sheet's text
// for the check box and the links, whose palette would not show what the sheet sets.
void TestKitScanDialogs::textColours()
{
    gApp.Theme = ThemeLight;
    const QColor black(0, 0, 0), grey(60, 60, 60);
    // The dialogs in these lines are temporaries. They live until the end of the full expression,
    // and WindowText returns a copy of the colour, so the label is read while its dialog still
    // exists. The null answer pointer is accepted here because nothing is pressed.
    QCOMPARE(WindowText(MemoryWarning(1, nullptr, nullptr).TopDescLabel), black);
    QCOMPARE(WindowText(MemoryWarnConfirm(1, nullptr).TopDescLabel), black);
    QCOMPARE(WindowText(FullVersionDlg(1, nullptr).label), black);
    QCOMPARE(WindowText(RawZozozudiMessage(1, nullptr).label), black);
    QCOMPARE(WindowText(SwitchToDeepScanDialog(nullptr).DetailsLabel), black);
    QCOMPARE(WindowText(FileMask(1, nullptr).SearchLabel), black);
    QCOMPARE(WindowText(DeepScanInfoDlg(1, nullptr).label), black);
    // Kept in a variable, unlike the ones above, because the same panel is read again further down
    // for its link sheet.
    SaveMessageWdgt save(1, nullptr);
    QCOMPARE(WindowText(save.DataZozozudiDescLabel), black);
    QCOMPARE(WindowText(save.HashDescLabel), black);
    // The completed notice writes its content in the title colour.
    MsgInfoDlg notice(1, nullptr);
    // All three content labels must have the grey that the other dialogs don't use for their text,
    // and the title is checked against the same value just below.
    for (QLabel *label : {notice.DataFoundLabel, notice.DeepScanInfoLabel, notice.ScanCompleteLabel})
        QCOMPARE(WindowText(label), grey);
    QCOMPARE(WindowText(notice.TitleTextLabel()), grey);
    // The check box and the links carry their colours in their sheets.
    FullVersionDlg preview(1, nullptr);
    // Only the beginning is compared, so rules that follow the checked one are left open in this
    // theme. The Vibrant sheet further down is compared whole, including its rule for the
    // unchecked picture.
    QVERIFY(preview.MessageCheck->styleSheet().startsWith(
        QStringLiteral("QCheckBox::indicator { width: 16px; height:16px;}QCheckBox{background-color: transparent; "
                       "border: 0px;spacing: 10px;color:#000000;}QCheckBox::indicator:checked {image: "
                       "url(:/images/Res/Light/img_Select.png);}")));
    QCOMPARE(save.HashClickButton->styleSheet(),
             QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:#026FF3;border-radius: "
                            "0px;}QPushButton:pressed{border:none;}"));
    gApp.Theme = ThemeVibrant;
    // The indicator is the part that scales: 16 * 1.25 = 20 pixels, while the spacing stays at
    // 10px. Both the theme and the scale are set before the new dialog is built, because its sheet
    // is written from them.
    UseLanguageAndScale(LanguageEN, 1.25f);
    QCOMPARE(FullVersionDlg(1, nullptr).MessageCheck->styleSheet(),
             QStringLiteral("QCheckBox::indicator { width: 20px; height:20px;}QCheckBox{background-color: "
                            "transparent; border: 0px;spacing: 10px;color:#FFFFFF;}QCheckBox::indicator:checked "
                            "{image: url(:/images/Res/Rainbow/img_Select.png);}QCheckBox::indicator:unchecked "
                            "{image: url(:/images/Res/Rainbow/img_Unselect.png);}"));
    QVERIFY(SaveMessageWdgt(1, nullptr).RecoverDataClickButton->styleSheet().contains(QLatin1String("color:#00D7FF;")));
    // A fresh panel is built for each theme; the one made under the light theme is not expected to
    // change its link colour here.
    gApp.Theme = ThemeDark;
    QVERIFY(SaveMessageWdgt(1, nullptr).RecoverDataClickButton->styleSheet().contains(QLatin1String("color:#67C2FF;")));
}

// The row names tell the three behaviours apart. Some dialogs translate their title again, two
// keep the title they had while their buttons change, and the completed notice keeps everything.
void TestKitScanDialogs::languageChange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("titleAfter"); // the title shown after the change
    QTest::addColumn<QString>("widget");     // a form text that changes ("" none)
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("memory warning: title kept") << "memoryWarning"
                                                << "Low Memory"
                                                << "AbortImmediatelyBtn"
                                                << "Scan abbrechen";
    QTest::newRow("large preview: title kept") << "fullVersion"
                                               << "Preview"
                                               << "ProceedButton"
                                               << "Fortfahren";
    QTest::newRow("physical disk: title again") << "rawScan"
                                                << "Scan der physischen Festplatte bestätigen"
                                                << "CancelButton"
                                                << "Abbrechen";
    // An empty widget name skips the text check, so this row tests the title and the geometry
    // only.
    QTest::newRow("switch to deep scan: title again") << "switchDeep"
                                                      << "Tiefenscan"
                                                      << ""
                                                      << "";
    QTest::newRow("deleted list: title again") << "fileMask"
                                               << "Gelöschte Dateien"
                                               << ""
                                               << "";
    QTest::newRow("deep scan question: title again") << "deepScanInfo"
                                                     << "Tiefenscan"
                                                     << "NoButton"
                                                     << "Nein";
    QTest::newRow("save: title and links again") << "save"
                                                 << "Speichern"
                                                 << "HashClickButton"
                                                 << "Hash anzeigen";
    // Expects the English text after the switch: this notice must not react, so what its caller
    // wrote into it survives.
    QTest::newRow("scan completed: nothing changes") << "scanCompleted"
                                                     << "Scan Completed"
                                                     << "ScanCompleteLabel"
                                                     << "Scanning Completed Successfully!";
}

void TestKitScanDialogs::languageChange()
{
    QFETCH(QString, kind);
    QFETCH(QString, titleAfter);
    QFETCH(QString, widget);
    QFETCH(QString, textAfter);
    // Built before the switch, with English texts and geometry, so that every later difference
    // comes from the change itself.
    const auto dialog = MakeDialog(kind);
    auto *save = qobject_cast<SaveMessageWdgt *>(dialog.get());
    // Stands for a text set by the caller. Retranslating the form must leave it alone, which is
    // checked after the switch.
    if (save)
        save->HashDescLabel->setText(QStringLiteral("Hash values saved in the HTML."));
    // French flags (most tables differ from English there), German texts.
    UseLanguageAndScale(LanguageFR, 1.0f);
    // Qt announces an installed translator with LanguageChange events. The language is therefore
    // set first, so that a dialog answering the event finds the new language already in place when
    // it lays itself out.
    GermanTestCatalogue german;
    QVERIFY(german.Install());
    QCOMPARE(dialog->TitleTextLabel()->text(), titleAfter);
    if (!widget.isEmpty()) {
        // Looked up as a plain QObject and read through its text property, so the same two lines
        // serve labels and buttons.
        const QObject *form = dialog->findChild<QObject *>(widget);
        QCOMPARE(form->property("text").toString(), textAfter);
    }
    if (save)
        QCOMPARE(save->HashDescLabel->text(), QStringLiteral("Hash values saved in the HTML."));
    // The geometry follows the language, except in the completed notice.
    const bool follows = kind != QLatin1String("scanCompleted");
    // French separates the two cases clearly. A memory warning that followed has an Abort button
    // 160 wide instead of 105; the completed notice must still have its hint at 142 and not at the
    // French 130.
    CompareGeometry(dialog.get(), GeometryOf(kind, follows ? LanguageFR : LanguageEN), 1.0f);
}

void TestKitScanDialogs::memoryAnswers_data()
{
    QTest::addColumn<QString>("button"); // empty: ended by reject()
    QTest::addColumn<int>("answer");
    QTest::newRow("Continue") << "ContinueAnywayBtn" << 2;
    QTest::newRow("Abort Scan") << "AbortImmediatelyBtn" << 1;
    // 7 is the value the test starts with, so this row demands that closing without a button
    // writes nothing.
    QTest::newRow("closed otherwise") << "" << 7;
}

void TestKitScanDialogs::memoryAnswers()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    // Neither 1 nor 2, so an untouched variable can be told from both answers.
    int reply = 7;
    MemoryWarning dialog(PageScanResult, &reply, nullptr);
    bool openAfterEscape = false;
    ExecWith(dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Noted in a variable and checked after exec() has ended. A QVERIFY in here would return
        // from the lambda alone and leave the dialog open with nobody to answer it.
        openAfterEscape = dialog.isVisible() && reply == 7;
        // reject() must end the dialog although the Escape key did not, so the key has to be
        // stopped on its way and not in reject() itself.
        if (button.isEmpty())
            dialog.reject();
        else
            QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    });
    QVERIFY(openAfterEscape);
    QCOMPARE(reply, answer);
    QVERIFY(!dialog.isVisible());
}

// Proceed and Cancel, like Yes and No, both end with Accepted. The result only tells a button from
// closing otherwise; which button it was has to be read from its checked state, so a caller that
// tests the result alone would take Cancel for consent.
void TestKitScanDialogs::questions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button"); // empty: ended by reject()
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("checked");
    // Both questions share the button names ProceedButton and CancelButton, so one loop writes
    // their three rows each.
    for (const char *kind : {"fullVersion", "rawScan"}) {
        QTest::addRow("%s Proceed", kind)
            << kind << "ProceedButton" << int(QDialog::Accepted) << QStringList{"ProceedButton"};
        QTest::addRow("%s Cancel", kind) << kind << "CancelButton" << int(QDialog::Accepted)
                                         << QStringList{"CancelButton"};
        QTest::addRow("%s closed otherwise", kind) << kind << "" << int(QDialog::Rejected) << QStringList{};
    }
    QTest::newRow("deep scan Yes") << "deepScanInfo"
                                   << "YesButton" << int(QDialog::Accepted) << QStringList{"YesButton"};
    QTest::newRow("deep scan No") << "deepScanInfo"
                                  << "NoButton" << int(QDialog::Accepted) << QStringList{"NoButton"};
    QTest::newRow("deep scan closed otherwise") << "deepScanInfo"
                                                << "" << int(QDialog::Rejected) << QStringList{};
}

void TestKitScanDialogs::questions()
{
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QStringList, checked);
    const auto dialog = MakeDialog(kind);
    const int ended = ExecWith(*dialog, [&] {
        // Neither key may end the dialog or press a button. If Return triggered a default button,
        // the row that is closed otherwise would find that button checked or the result Accepted.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        if (button.isEmpty())
            dialog->reject();
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    });
    QCOMPARE(ended, result);
    // Goes over all push buttons of the dialog and not just the expected one, so the buttons that
    // were not pressed are proved unchecked too.
    for (QPushButton *each : dialog->findChildren<QPushButton *>())
        QCOMPARE(each->isChecked(), checked.contains(each->objectName()));
}

void TestKitScanDialogs::noticesClose_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::newRow("memory confirmation") << "memoryConfirm"
                                         << "OkBtn";
    QTest::newRow("image created") << "imageCreated"
                                   << "OkButton";
    QTest::newRow("scan completed") << "scanCompleted"
                                    << "CloseButton";
    QTest::newRow("save") << "save"
                          << "OkButton";
}

void TestKitScanDialogs::noticesClose()
{
    QFETCH(QString, kind);
    QFETCH(QString, button);
    const auto dialog = MakeDialog(kind);
    // Shown without exec(): these notices return no answer, so their visibility is all there is to
    // test.
    dialog->show();
    // Escape must leave the notice open; only its own button closes it below.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

// The question is asked strictly between two limits, 25 * 1024 * 1024 = 26214400 and 100 * 1024 *
// 1024 = 104857600 bytes, and only while the stored value isn't true. Outside that range the
// preview goes ahead unasked and nothing is stored. Proceeding stores the state of the box, and
// cancelling or closing stores nothing.
void TestKitScanDialogs::largePreviewRule_data()
{
    QTest::addColumn<quint8>("product");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QVariant>("stored"); // "FullDonotAskAgain" before; invalid: missing
    QTest::addColumn<QString>("answer");  // "proceed", "proceed, box on", "cancel", "close"
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QVariant>("storedAfter");
    // A row value must have exactly the column's type, which is why the enum value is turned into
    // a quint8 here and the sizes are wrapped in quint64.
    const quint8 data = ProductDataRecovery;
    QTest::newRow("exactly 25 MB") << data << quint64(26214400) << QVariant() << "" << false << true << QVariant();
    QTest::newRow("one byte more, box on")
        << data << quint64(26214401) << QVariant() << "proceed, box on" << true << true << QVariant(true);
    QTest::newRow("box off") << data << quint64(50000000) << QVariant() << "proceed" << true << true << QVariant(false);
    // A stored false doesn't silence the question; it is asked again each time.
    QTest::newRow("cancel keeps the value")
        << data << quint64(50000000) << QVariant(false) << "cancel" << true << false << QVariant(false);
    // Tells "writes nothing" from "writes false": the row before would pass in both cases, while
    // here a written false would show up as a value where none is expected.
    QTest::newRow("cancel stores nothing")
        << data << quint64(50000000) << QVariant() << "cancel" << true << false << QVariant();
    QTest::newRow("closed otherwise") << data << quint64(50000000) << QVariant() << "close" << true << false
                                      << QVariant();
    // One byte below the upper limit still asks, and the next row at exactly the limit doesn't.
    QTest::newRow("just below 100 MB") << data << quint64(104857599) << QVariant() << "proceed" << true << true
                                       << QVariant(false);
    QTest::newRow("100 MB") << data << quint64(104857600) << QVariant() << "" << false << true << QVariant();
    QTest::newRow("stored true") << data << quint64(50000000) << QVariant(true) << "" << false << true
                                 << QVariant(true);
    // Same rule with another product, to show that the value goes to that product's own store.
    QTest::newRow("photo edition's store") << quint8(ProductPhotoRecovery) << quint64(50000000) << QVariant()
                                           << "proceed, box on" << true << true << QVariant(true);
}

void TestKitScanDialogs::largePreviewRule()
{
    QFETCH(quint8, product);
    QFETCH(quint64, size);
    QFETCH(QVariant, stored);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, preview);
    QFETCH(QVariant, storedAfter);
    // The product decides which store is used, so it is set before the call under test.
    gApp.Product = product;
    fakes::MemorySettingsProvider settings;
    // Declared after the settings it points to, and so destroyed before them; swapping the two
    // lines would leave it with a dangling pointer at the end.
    platform::ScopedSettings scoped(&settings);
    // Builds the key under which the in-memory provider keeps each store: two parts joined by a
    // bar, the second chosen by the product.
    const QString store =
        QStringLiteral("Vorlith|")
        + (product == ProductPhotoRecovery ? QStringLiteral("PhotoZozozudiInfo") : QStringLiteral("DiroRavoreroZuzi"));
    // An invalid value means that the entry is absent, so nothing is inserted; storing an invalid
    // value under the key would be a different starting point.
    if (stored.isValid())
        settings.stores[store].insert(QStringLiteral("FullDonotAskAgain"), stored);
    QWidget page;
    // Has to be set up before ConfirmLargePreview, which doesn't return until its question is
    // answered. For the rows that expect no question it simply never finds a dialog.
    ModalAnswer answering([&](QDialog *dialog) {
        auto *question = qobject_cast<FullVersionDlg *>(dialog);
        QVERIFY(question);
        QCOMPARE(question->parentWidget(), &page);
        // Sets the box in every row, so the outcome doesn't depend on its initial state. "proceed,
        // box on" turns it on; "proceed", "cancel" and "close" turn it off.
        question->MessageCheck->setChecked(answer.endsWith(QLatin1String("box on")));
        if (answer == QLatin1String("close"))
            question->reject();
        else
            QTest::mouseClick(answer == QLatin1String("cancel") ? question->CancelButton : question->ProceedButton,
                              Qt::LeftButton);
    });
    QCOMPARE(ConfirmLargePreview(size, &page), preview);
    QCOMPARE(answering.seen, asked ? 1 : 0);
    // Looking up an absent key gives an invalid QVariant, which equals the expected QVariant() but
    // not QVariant(false), so absent and false stay distinct.
    QCOMPARE(settings.stores.value(store).value(QStringLiteral("FullDonotAskAgain")), storedAfter);
}

// The two links have different rules. The hash link accepts a file, whose folder it opens, or a
// folder, which it opens itself. The data link accepts a folder only. For all other targets,
// nothing is opened.
void TestKitScanDialogs::saveLinks_data()
{
    QTest::addColumn<QString>("link");   // "data" or "hash"
    QTest::addColumn<QString>("target"); // inside the temporary folder
    QTest::addColumn<QString>("opened"); // the folder opened, "" none
    QTest::newRow("hash file: its folder") << "hash"
                                           << "report/hashes.html"
                                           << "report";
    QTest::newRow("hash folder") << "hash"
                                 << "report"
                                 << "report";
    QTest::newRow("hash missing") << "hash"
                                  << "gone/hashes.html"
                                  << "";
    QTest::newRow("hash FIFO") << "hash"
                               << "report/pipe"
                               << "";
    // The '#' would begin the fragment if the path were pasted into a URL as text. The folder
    // opens correctly only when the URL is made from a local path, which encodes the character.
    QTest::newRow("data folder") << "data"
                                 << "#Root"
                                 << "#Root";
    // An existing file that isn't a folder: the data link must not pass it to the desktop, which
    // might launch it instead of showing it.
    QTest::newRow("data executable") << "data"
                                     << "report/run.sh"
                                     << "";
    QTest::newRow("data FIFO") << "data"
                               << "report/pipe"
                               << "";
    QTest::newRow("data missing") << "data"
                                  << "gone"
                                  << "";
    QTest::newRow("data empty") << "data"
                                << ""
                                << "";
}

void TestKitScanDialogs::saveLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("report")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("#Root")));
    // Opened and closed only to create an empty file; its content plays no part.
    QFile html(dir.filePath(QStringLiteral("report/hashes.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.close();
    QFile script(dir.filePath(QStringLiteral("report/run.sh")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch ran\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    // A named pipe exists but is neither a regular file nor a folder, so a test for mere existence
    // would let it through. Opening one for reading can block until a writer comes. mkfifo returns
    // 0 on success and wants the name in the file system's encoding.
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("report/pipe"))).constData(), 0600), 0);

    // In place before the first click, so that file URLs are collected in a list and no file
    // manager is started by the test.
    UrlCatcher catcher({QStringLiteral("file")});
    SaveMessageWdgt dialog(PageScanResult, nullptr);
    // An empty target has to stay an empty string, because filePath() of an empty name gives the
    // temporary folder itself, which exists and would be opened.
    const QString path = target.isEmpty() ? QString() : dir.filePath(target);
    QPushButton *button = link == QLatin1String("hash") ? dialog.HashClickButton : dialog.RecoverDataClickButton;
    if (link == QLatin1String("hash"))
        dialog.SetHashFilePath(path);
    else
        dialog.SetRecoveredDataPath(path);
    dialog.show();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    // A second click opens the same folder; the panel stays open.
    QList<QUrl> expected;
    // Two entries for the two clicks. For a refused target the list stays empty, so neither click
    // may open anything.
    if (!opened.isEmpty())
        expected = {QUrl::fromLocalFile(dir.filePath(opened)), QUrl::fromLocalFile(dir.filePath(opened))};
    QCOMPARE(catcher.opened, expected);
    QVERIFY(dialog.isVisible());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ran"))));
}

// Compares the notice at rest with a limit on its paint events. A notice that asked for a new
// update from inside its own painting would never come to rest and would keep the processor busy.
void TestKitScanDialogs::imageNoticeIdlesQuietly()
{
    ImageCreatedMessageDlg dialog(PageImageCreation, nullptr);
    dialog.TitleTextLabel()->setText(QStringLiteral("Imaging Successful"));
    dialog.textEdit->setPlainText(QStringLiteral("Image created successfully."));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Lets the paints that belong to showing the window pass before the counting begins.
    QTest::qWait(100);
    EventCounter counter(QEvent::Paint);
    // The filter sits on the dialog itself, so paint events delivered to its child widgets are not
    // counted.
    dialog.installEventFilter(&counter);
    QTest::qWait(1000);
    // Fewer than ten in a second leaves room for a few stray repaints. One repaint per frame at 60
    // Hz would give about 60.
    QVERIFY2(counter.count < 10, qPrintable(QString::number(counter.count)));
    // Other events still repaint it.
    dialog.move(dialog.pos() + QPoint(5, 5));
    QTest::qWait(50);
    QVERIFY(counter.count > 0);
}

void TestKitScanDialogs::busyAnimations()
{
    gApp.Theme = ThemeLight;
    SwitchToDeepScanDialog notice(nullptr);
    FileMask mask(PageScanResult, nullptr);
    notice.DetailsLabel->setText(QStringLiteral("Switching to deep scan..."));
    mask.SearchLabel->setText(QStringLiteral("Filtering files..."));
    // Stops before any start only clear the labels.
    notice.StopBusyAnimation();
    // The two stops differ in what they clear: the switch notice keeps its text, the deleted list
    // dialog empties its search label. Whoever stops the latter and wants a text afterwards has to
    // set it again.
    mask.StopBusyAnimation();
    QCOMPARE(notice.DetailsLabel->text(), QStringLiteral("Switching to deep scan..."));
    QVERIFY(mask.SearchLabel->text().isEmpty());
    // Nothing is loaded before the first start, so BusyMovie() returns null until then.
    QVERIFY(!notice.BusyMovie() && !mask.BusyMovie());
    // Many rounds, so that a movie left behind by each start would show as a growing number of
    // children. At most one per dialog may exist after any round.
    for (int cycle = 0; cycle < 50; ++cycle) {
        notice.StartBusyAnimation();
        mask.StartBusyAnimation();
        // The label must show the very movie that BusyMovie() returns, not a second one made from
        // the same picture.
        QCOMPARE(notice.ProgressLabel->movie(), notice.BusyMovie());
        QCOMPARE(mask.MovieLabel->movie(), mask.BusyMovie());
        notice.StopBusyAnimation();
        mask.StopBusyAnimation();
        QVERIFY(notice.findChildren<QMovie *>().size() <= 1);
        QVERIFY(mask.findChildren<QMovie *>().size() <= 1);
    }
    // Read after the last stop: the deleted list dialog still has its movie object then, and its
    // picture comes from the folder of the current theme.
    QCOMPARE(mask.BusyMovie()->fileName(), QStringLiteral(":/images/Res/Light/img_Scan.gif"));
    // The stop takes the movie off the notice's label, so no frozen frame stays visible.
    QVERIFY(!notice.ProgressLabel->movie());
}

// The wait dialog stays up when the window system asks it to close; the
// page's own close hides it.
void TestKitScanDialogs::waitDialogRefusesWindowClose()
{
    FileMask mask(PageScanResult, nullptr);
    mask.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mask));
    QCloseEvent asked; // as the window system asks
    // Sent to the native window's object, the way a platform plugin delivers it. Qt then hands the
    // widget a close event marked as spontaneous, while close() below sends one that isn't, and
    // this difference is what the dialog can go by. windowHandle() is valid because the dialog has
    // been shown.
    QCoreApplication::sendEvent(mask.windowHandle(), &asked);
    QVERIFY(mask.isVisible());
    mask.close();
    QVERIFY(!mask.isVisible());
}

// Covers both sizes of the physical disk question and a scale other than 1, since the position
// depends on the final size.
void TestKitScanDialogs::aboveScreenCentre_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    QTest::newRow("physical disk, English") << "rawScan" << int(LanguageEN) << 1.0f;
    QTest::newRow("physical disk, German at 1.25") << "rawScan" << int(LanguageDE) << 1.25f;
    QTest::newRow("save at 1.25") << "save" << int(LanguageEN) << 1.25f;
}

void TestKitScanDialogs::aboveScreenCentre()
{
    QFETCH(QString, kind);
    QFETCH(int, language);
    QFETCH(float, scale);
    // Must come before the dialog is built: its size, and with it the centred position, follows
    // from both.
    UseLanguageAndScale(language, scale);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const auto dialog = MakeDialog(kind);
    // The position is already right before the dialog is shown. On a screen of 800 by 600, the
    // English question of 540 by 240 belongs at (800 - 540) / 2 = 130 and (600 - 240) / 2 - 25 =
    // 155. The 25 is not scaled, so it is the same in the rows at 1.25.
    QCOMPARE(dialog->pos(),
             QPoint((screen.width() - dialog->width()) / 2, (screen.height() - dialog->height()) / 2 - 25));
}

// Puts empty and very long texts and paths into every kind, with and without a parent. The test
// passes when each dialog can still be shown and drawn; no particular look is demanded.
void TestKitScanDialogs::badInput()
{
    QWidget parent;
    const QString longText = QString(10000, QLatin1Char('x'));
    // The cast gives both list entries the type QWidget *; with a bare nullptr the element type of
    // the list couldn't be deduced.
    for (QWidget *owner : {static_cast<QWidget *>(nullptr), &parent}) {
        for (const QString &kind : kKinds) {
            // Each dialog is deleted at the end of its round, before the parent, so the parent is
            // left without children to delete.
            const auto dialog = MakeDialog(kind, PageScanResult, owner);
            if (auto *notice = qobject_cast<MsgInfoDlg *>(dialog.get())) {
                notice->DataFoundLabel->setText(QString());
                notice->DeepScanInfoLabel->setText(longText);
            } else if (auto *save = qobject_cast<SaveMessageWdgt *>(dialog.get())) {
                save->SetRecoveredDataPath(longText);
                save->SetHashFilePath(longText);
                // The slots are called directly, with a path that leads nowhere. They have to cope
                // with it and return.
                save->OnRecoverDataBtnClicked();
                save->OnHashBtnClicked();
                save->HashDescLabel->setText(longText);
            } else if (auto *image = qobject_cast<ImageCreatedMessageDlg *>(dialog.get())) {
                image->textEdit->setPlainText(longText);
            }
            // Every kind gets the long title, including those without a branch above.
            dialog->TitleTextLabel()->setText(longText);
            dialog->show();
            QCoreApplication::processEvents();
            // grab() renders the whole dialog into a pixmap, so the painting code runs with these
            // texts as well as the layout.
            QVERIFY(!dialog->grab().isNull());
        }
    }
}

void TestKitScanDialogs::pictures()
{
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    // The pictures are made on request only: without a folder in the environment the test is
    // skipped and doesn't count as failed.
    if (folder.isEmpty())
        QSKIP("no folder for the pictures");
    // The lambda runs once for each setting, with the theme, language and scale already in force;
    // de says whether the German texts are wanted.
    ForEachPictureSetting({1.0f, 1.5f}, [&](const QString &setting, bool de) {
        for (const QString &kind : kKinds) {
            const auto dialog = MakeDialog(kind, PageScanResult);
            // The texts their callers set.
            if (auto *notice = qobject_cast<MsgInfoDlg *>(dialog.get())) {
                notice->DataFoundLabel->setText(
                    de ? QStringLiteral("1204 Dateien in 37 Ordnern gefunden. 2.4 GB Daten wiederherstellbar.")
                       : QStringLiteral("1204 files found in 37 folders. 2.4 GB of Data Recoverable."));
                notice->DeepScanInfoLabel->setText(
                    de ? QStringLiteral("Falls Sie nicht finden, was Sie suchen, klicken Sie unten auf 'Tiefenscan'.")
                       : QStringLiteral("In case you do not find what you are looking for, please click on "
                                        "'Deep Scan' at the bottom of the results window for better results."));
            } else if (auto *image = qobject_cast<ImageCreatedMessageDlg *>(dialog.get())) {
                image->TitleTextLabel()->setText(de ? QStringLiteral("Abbild erfolgreich")
                                                    : QStringLiteral("Imaging Successful"));
                image->textEdit->setPlainText(de ? QStringLiteral("Abbild erfolgreich erstellt.")
                                                 : QStringLiteral("Image created successfully."));
            } else if (auto *notice = qobject_cast<SwitchToDeepScanDialog *>(dialog.get())) {
                notice->DetailsLabel->setText(de ? QStringLiteral("Wechsel zum Tiefenscan...")
                                                 : QStringLiteral("Switching to deep scan..."));
                notice->StartBusyAnimation();
            } else if (auto *mask = qobject_cast<FileMask *>(dialog.get())) {
                mask->StartBusyAnimation();
                mask->SearchLabel->setText(de ? QStringLiteral("Dateien werden gefiltert...")
                                              : QStringLiteral("Filtering files..."));
                // With a range starting at 0, a value of 4 out of 10 draws the bar four tenths
                // full, so both the filled and the empty part appear in the picture.
                mask->progressBar->setMaximum(10);
                mask->progressBar->setValue(4);
            } else if (auto *save = qobject_cast<SaveMessageWdgt *>(dialog.get())) {
                save->HashDescLabel->setText(de ? QStringLiteral("Hashwerte im Protokoll und in HTML gespeichert.")
                                                : QStringLiteral("Hash values saved in the logs and HTML."));
            }
            const QString name = kind + QLatin1Char('_') + setting;
            const bool unscaled = kind == QLatin1String("fileMask");
            // The expected size comes from the design table of the language shown: the physical
            // disk question is 550 by 260 in German and 540 by 240 in English, before scaling. The
            // deleted list dialog is again taken at 1.0. The background colour is read from the
            // title label's sheet, so it needs no table per theme.
            CheckDialogPicture(dialog.get(), folder, name, GeometryOf(kind, de ? LanguageDE : LanguageEN).dialog,
                               unscaled ? 1.0f : gApp.UiScale, BackgroundColour(dialog->m_pTitleLabel->styleSheet()));
            // A failed check inside the helper only returns from the helper. Without this test the
            // loop would go on to the next dialog after a failure.
            if (QTest::currentTestFailed())
                return;
            if (auto *save = qobject_cast<SaveMessageWdgt *>(dialog.get())) {
                // The links side by side at the left of the frame, inside it.
                const QRect data = save->RecoverDataClickButton->geometry();
                const QRect hash = save->HashClickButton->geometry();
                QCOMPARE(data.left(), save->frame->contentsRect().left());
                // QRect::right() is left + width - 1, so one more is the first pixel past the
                // link. A data link 81 wide at 0 has its right edge at 80, and the hash link has
                // to start at 81, with no gap and no overlap.
                QCOMPARE(hash.left(), data.right() + 1);
                QCOMPARE(hash.top(), data.top());
                // Checks both links through their united rectangle, which matters most in the
                // languages with wide texts.
                QVERIFY(save->frame->rect().contains(data.united(hash)));
                QVERIFY(data.top() > save->HashDescLabel->geometry().bottom());
            }
        }
    });
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code for the Q_OBJECT class defined in this source, and must follow the class
// definition.
QTEST_MAIN(TestKitScanDialogs)
#include "tst_kit_scan_dialogs.moc"
