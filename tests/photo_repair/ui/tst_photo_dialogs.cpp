// The photo repair program's dialogs: their sizes and rectangles by
// language and scale, also after a language change while hidden; the
// pictures of the scale's set (all of them decode, none between the sets,
// the 144-DPI Browse swap); the answers they leave (Yes, No, Escape, Stop,
// OK, "Click here"); the sample-file choice; the forms; the rounded finish
// dialogs; and every dialog and the About box grabbed at scale 1.
#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "platform/FontSubstitutes.h"
#include "ui/repair_kit/AboutDlg.h"
#include "ui/repair_kit/RepairProgram.h"

#include "PictureLooks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using MakeDialog = std::function<QDialog *()>;

// Each dialog by its class name, built as its caller builds it.
const QList<QPair<QString, MakeDialog>> &Dialogs()
{
    // Built once on first use, then shared by each test that walks the dialogs. Every call of an
    // entry's function makes a new dialog that the caller must own. A new entry here also joins
    // the picture, decoding and screenshot tests without further code.
    static const QList<QPair<QString, MakeDialog>> dialogs = {
        {"AdvancedRepairDlg", [] { return new AdvancedRepairDlg(nullptr, QString(), nullptr); }},
        {"ReferenceFileDlg", [] { return new ReferenceFileDlg(nullptr, QString()); }},
        {"BackApplicationDlg", [] { return new BackApplicationDlg; }},
        {"CloseApplicationDlg", [] { return new CloseApplicationDlg; }},
        {"StopDlg", [] { return new StopDlg; }},
        {"SavingFinishDlg", [] { return new SavingFinishDlg(nullptr, QStringLiteral("/tmp/Saved/RepairedFiles")); }},
        {"repairFinishDialog", [] { return new repairFinishDialog; }},
    };
    return dialogs;
}

// An unknown name gives null, and the tests use the result without checking it, so a dialog name
// in a data row must match an entry of the list letter for letter.
std::unique_ptr<QDialog> Make(const QString &name)
{
    for (const auto &entry : Dialogs()) {
        if (entry.first == name)
            return std::unique_ptr<QDialog>(entry.second());
    }
    return nullptr;
}

// Every url(...) of the style sheets of a dialog and its children.
QStringList SheetPictures(const QWidget *root)
{
    // Captures everything up to the closing parenthesis, so paths with spaces come out whole:
    // url(:/images/96-DPI/Browser 2.png) gives :/images/96-DPI/Browser 2.png. Quotes inside the
    // parentheses would stay in the result and break the comparisons with plain paths.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    QStringList found;
    // findChildren returns descendants only, so the root is put in by hand; browsePictures depends
    // on this, because there the root is the button whose own sheet is wanted.
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        auto it = url.globalMatch(widget->styleSheet());
        while (it.hasNext())
            found << it.next().captured(1);
    }
    // Order and duplicates are kept on purpose: browsePictures compares the exact sequence, and
    // everyPictureDecodes removes the duplicates itself.
    return found;
}

// sendEvent delivers at once, so the widget has handled the change when this returns and the
// caller can check geometry on the next line without running an event loop. No translator is
// installed, so texts stay in their source language.
void SendLanguageChange(QWidget *widget)
{
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(widget, &change);
}

} // namespace

// Qt Test finds the slots by name: a slot ending in _data fills the table for the slot of the same
// name, which then runs once per row. All tests share one process and the same program-wide
// variables, so whatever a test changes must be put back by cleanup or by the test itself.
class TestPhotoDialogs : public QObject
{
    Q_OBJECT

private:
    // The fakes stand before the Scoped objects that receive their addresses. Members are
    // destroyed in reverse order, so the Scoped objects go first and never outlive what they point
    // to; keep this order.
    fakes::MemorySettingsProvider m_settings;
    fakes::FakeSystemInfo m_system;
    fakes::RecordingLinkOpener m_links;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    std::unique_ptr<platform::ScopedSystem> m_useSystem;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;

private slots:
    // Tests run in the order of declaration here, not of definition below. initTestCase and
    // cleanup are picked out by name, so their place in the list does not matter.
    void titleIconsAreNoWhiteSquares_data();
    void titleIconsAreNoWhiteSquares();
    void initTestCase();
    void cleanup();
    void sizes_data();
    void sizes();
    void rectangles_data();
    void rectangles();
    void languageChangeWhileHidden();
    void picturesOfTheScale_data();
    void picturesOfTheScale();
    void browsePictures_data();
    void browsePictures();
    void everyPictureDecodes();
    void questionAnswers_data();
    void questionAnswers();
    void stopAnswers();
    void savingFinished();
    void sampleChoice();
    void forms();
    void roundedFinishDialogs();
    void screenshots();
};

void TestPhotoDialogs::initTestCase()
{
    // Held in members, not locals, so that the replacements last through all tests instead of
    // ending with this function.
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_useSystem = std::make_unique<platform::ScopedSystem>(&m_system);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    platform::InstallFontSubstitutes();
    InitPhotoRepairPictures();
}

// Runs after every data row, not just after every test function, so a row's language and scale do
// not reach the next one. It leaves the sample path, the apply-to-all answer and m_system alone;
// tests that depend on those set or restore them themselves.
void TestPhotoDialogs::cleanup()
{
    m_settings.stores.clear();
    m_links.opened.clear();
    // The whole object is replaced, which drops language and scale together. The registry path has
    // to be assigned afterwards, or this line would wipe it.
    gRepairProgram = RepairProgram();
    gRepairProgram.SettingsRegPath =
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Salvorix\\Zaro Roravuzo\\Mendolith");
    PhotoAnswers::CloseDialogSender.clear();
    RepairState::AbortRequested = 0;
    RepairState::CopyCounter = 0;
    // sampleChoice installs a function that refers to its own local variables, so it must not stay
    // in place once that test has returned.
    ReferenceFileDlg::ChooseFile = nullptr;
}

void TestPhotoDialogs::sizes_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("size");
    QTest::newRow("exit 1.25") << "CloseApplicationDlg" << "EN" << 1.25f << QSize(617, 220);
    QTest::newRow("exit 1.5") << "CloseApplicationDlg" << "EN" << 1.5f << QSize(741, 264);
    QTest::newRow("back KO") << "BackApplicationDlg" << "KO" << 1.0f << QSize(494, 176);
    QTest::newRow("advanced 1.1") << "AdvancedRepairDlg" << "EN" << 1.1f << QSize(552, 302);
    QTest::newRow("sample DE") << "ReferenceFileDlg" << "DE" << 1.0f << QSize(514, 232);
    QTest::newRow("stop 1.75") << "StopDlg" << "EN" << 1.75f << QSize(871, 304);
    QTest::newRow("saved BR") << "SavingFinishDlg" << "BR" << 1.0f << QSize(498, 174);
    QTest::newRow("finished EN") << "repairFinishDialog" << "EN" << 1.0f << QSize(498, 174);
    QTest::newRow("finished DU") << "repairFinishDialog" << "DU" << 1.0f << QSize(520, 184);
    QTest::newRow("finished HI") << "repairFinishDialog" << "HI" << 1.0f << QSize(510, 184);
    QTest::newRow("finished HI 1.25") << "repairFinishDialog" << "HI" << 1.25f << QSize(637, 230);
    QTest::newRow("finished BR 1.5") << "repairFinishDialog" << "BR" << 1.5f << QSize(765, 276);
    // An empty language must fall back to the English size, not to one of the wider ones.
    QTest::newRow("finished, no flag") << "repairFinishDialog" << "" << 1.0f << QSize(498, 174);
}

void TestPhotoDialogs::sizes()
{
    QFETCH(QString, dialog);
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QSize, size);
    // Language and scale are set before the dialog is made, because it takes its numbers from them
    // while it is being built.
    gRepairProgram.SetLanguage(language);
    gRepairProgram.Scale = scale;
    auto made = Make(dialog);
    made->show();
    QCOMPARE(made->size(), size);
    // Minimum and maximum equal to the size mean the user cannot resize the dialog, which its
    // fixed rectangles rely on.
    QCOMPARE(made->minimumSize(), size);
    QCOMPARE(made->maximumSize(), size);
}

// Each part of a rectangle is scaled and cut down by itself. A message at x 110 with width 349
// gets 110 * 1.25 = 137.5, so 137, and 349 * 1.25 = 436.25, so 436, as in the last row. Rectangles
// are relative to the widget's parent.
void TestPhotoDialogs::rectangles_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("advanced message ES") << "AdvancedRepairDlg" << "ES" << 1.0f << "label" << QRect(140, 30, 345, 190);
    // String_label is never placed: it keeps the form's unscaled rectangle.
    QTest::newRow("advanced String_label 1.5")
        << "AdvancedRepairDlg" << "EN" << 1.5f << "String_label" << QRect(24, 45, 381, 21);
    QTest::newRow("advanced icon 1.25") << "AdvancedRepairDlg" << "EN" << 1.25f << "label_2" << QRect(25, 62, 130, 123);
    QTest::newRow("sample caption EN") << "ReferenceFileDlg" << "EN" << 1.0f << "label_2" << QRect(55, 140, 351, 27);
    // Same place as the English caption, but 50 pixels wider: the language may change only one
    // number of a rectangle.
    QTest::newRow("sample caption JA") << "ReferenceFileDlg" << "JA" << 1.0f << "label_2" << QRect(55, 140, 401, 27);
    QTest::newRow("back question") << "BackApplicationDlg" << "FR" << 1.0f << "label_2" << QRect(120, 42, 331, 61);
    QTest::newRow("exit icon 1.5") << "CloseApplicationDlg" << "EN" << 1.5f << "label_5" << QRect(30, 67, 99, 99);
    QTest::newRow("stop question DE") << "StopDlg" << "DE" << 1.0f << "label_2" << QRect(130, 40, 301, 55);
    QTest::newRow("saved link IT") << "SavingFinishDlg" << "IT" << 1.0f << "ViewSavedFiles" << QRect(132, 84, 120, 28);
    QTest::newRow("saved message BR") << "SavingFinishDlg" << "BR" << 1.0f << "label_5" << QRect(135, 60, 241, 31);
    QTest::newRow("finished OK DU") << "repairFinishDialog" << "DU" << 1.0f << "OkBtn" << QRect(395, 145, 100, 26);
    QTest::newRow("finished message ES 1.25")
        << "repairFinishDialog" << "ES" << 1.25f << "repairedLabl" << QRect(137, 37, 436, 137);
}

void TestPhotoDialogs::rectangles()
{
    QFETCH(QString, dialog);
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    gRepairProgram.SetLanguage(language);
    gRepairProgram.Scale = scale;
    auto made = Make(dialog);
    // The dialog is not shown here, so the test also proves that the constructor alone puts the
    // widgets in place. The lookup goes by object name, and a renamed widget fails at the check
    // below instead of crashing.
    auto *found = made->findChild<QWidget *>(widget);
    QVERIFY(found);
    QCOMPARE(found->geometry(), rect);
}

// The dialogs the main window keeps take the new language's numbers while
// hidden; a finish dialog made after a switch back to English is English.
void TestPhotoDialogs::languageChangeWhileHidden()
{
    // Both are built before the language is set and are never shown, so the German numbers can
    // only come from the event.
    StopDlg stop;
    repairFinishDialog finished;
    gRepairProgram.SetLanguage(QStringLiteral("DE"));
    SendLanguageChange(&stop);
    SendLanguageChange(&finished);
    QCOMPARE(stop.label_2->geometry(), QRect(130, 40, 301, 55));
    // Only the geometry follows the language here; the text stays English because no translator is
    // loaded.
    QCOMPARE(stop.label_2->text(), QStringLiteral("Do you want to stop the current process?"));
    QCOMPARE(stop.windowTitle(), QStringLiteral("Mendolith - Stop Repair"));
    QCOMPARE(finished.repairedLabl->geometry(), QRect(110, 38, 349, 89));
    gRepairProgram.SetLanguage(QStringLiteral("DU"));
    SendLanguageChange(&finished);
    QCOMPARE(finished.size(), QSize(520, 184));
    // The icon keeps its picture across the change.
    QVERIFY(!finished.label_2->pixmap(Qt::ReturnByValue).isNull());
    // The earlier dialog is still 520 x 184 at this point. The new one has to take its size from
    // the current language and not from what the last dialog left behind.
    gRepairProgram.SetLanguage(QStringLiteral("EN"));
    repairFinishDialog later;
    QCOMPARE(later.size(), QSize(498, 174));
}

void TestPhotoDialogs::picturesOfTheScale_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    QTest::newRow("1") << 1.0f << ":/images/96-DPI/";
    QTest::newRow("1.25") << 1.25f << ":/images/120-DPI/";
    QTest::newRow("1.75") << 1.75f << ":/images/144-DPI/";
    // An empty folder marks a scale that has no picture set of its own, unlike 1.75, which uses
    // the 144-DPI set.
    QTest::newRow("1.1") << 1.1f << "";
}

// Every picture of every dialog comes from the scale's folder; between the
// sets no dialog has a picture style or picture, and a language change
// keeps it so.
void TestPhotoDialogs::picturesOfTheScale()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    gRepairProgram.Scale = scale;
    for (const auto &entry : Dialogs()) {
        std::unique_ptr<QDialog> dialog(entry.second());
        // The change makes the dialog apply its language again, so a picture that comes back or
        // switches folder on that path is caught too.
        SendLanguageChange(dialog.get());
        const QStringList pictures = SheetPictures(dialog.get());
        if (folder.isEmpty()) {
            QVERIFY2(pictures.isEmpty(), qPrintable(entry.first));
            // Pictures can also be set directly on a label, where no style sheet shows them, so
            // the labels are checked separately.
            for (QLabel *label : dialog->findChildren<QLabel *>())
                QVERIFY2(label->pixmap(Qt::ReturnByValue).isNull(), qPrintable(label->objectName()));
            continue;
        }
        // Without this a dialog that lost all its pictures would pass, since the loop below would
        // have nothing to check.
        QVERIFY2(!pictures.isEmpty(), qPrintable(entry.first));
        for (const QString &picture : pictures)
            QVERIFY2(picture.startsWith(folder), qPrintable(entry.first + QLatin1Char(' ') + picture));
    }
}

void TestPhotoDialogs::browsePictures_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("1") << 1.0f << "96-DPI/Browser 2.png" << "96-DPI/Browser 1.png";
    QTest::newRow("1.25") << 1.25f << "120-DPI/Browser 2.png" << "120-DPI/Browser 1.png";
    // In the 144-DPI set the two file names trade places: Browser 1 is the normal look and Browser
    // 2 the pressed one, the reverse of the other sets.
    QTest::newRow("1.5") << 1.5f << "144-DPI/Browser 1.png" << "144-DPI/Browser 2.png";
}

void TestPhotoDialogs::browsePictures()
{
    QFETCH(float, scale);
    QFETCH(QString, normal);
    QFETCH(QString, pressed);
    gRepairProgram.Scale = scale;
    ReferenceFileDlg dialog(nullptr, QString());
    // Exactly two pictures are allowed, the normal one first. The list does not tell which state a
    // picture belongs to, so the next check looks for the pressed one inside the :pressed rule;
    // that check matches the sheet's spacing literally.
    QCOMPARE(SheetPictures(dialog.RefBrowse_Btn),
             QStringList({":/images/" + normal, ":/images/" + pressed}));
    QVERIFY(dialog.RefBrowse_Btn->styleSheet().contains(QStringLiteral(":pressed { border-image: url(:/images/") + pressed));
}

// Every picture the dialogs and the About box point at, at every scale, and
// every name the dialogs' sources hold in each set, exists and decodes.
void TestPhotoDialogs::everyPictureDecodes()
{
    QStringList pictures;
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        // Must come before the dialogs are made, as they choose their picture folder from the
        // scale.
        gRepairProgram.Scale = scale;
        for (const auto &entry : Dialogs()) {
            std::unique_ptr<QDialog> dialog(entry.second());
            if (auto *sample = qobject_cast<ReferenceFileDlg *>(dialog.get()))
                sample->PrepareFor(QStringLiteral("jpg"));
            pictures << SheetPictures(dialog.get());
        }
        AboutDlg about;
        pictures << about.PicturePaths << SheetPictures(&about);
        // Added by hand so that they are checked in each set even if no style sheet names them.
        // The folder is joined directly to the name, so it has to end with a slash.
        for (const char *fixed : {"logo_small.png", "Mark.png", "OK- Hot.png"})
            pictures << gRepairProgram.PictureFolder() + QLatin1String(fixed);
    }
    // The variable names a text file with one picture name per line. If it is unset or the file
    // cannot be opened, the test fails instead of quietly checking less.
    QFile literals(qEnvironmentVariable("SX_PICTURE_LITERALS"));
    QVERIFY2(literals.open(QIODevice::ReadOnly | QIODevice::Text), "the build's list of picture names is missing");
    for (const QByteArray &line : literals.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (name.isEmpty())
            continue;
        // A full resource path is taken as it is. A bare name stands for one picture in each set,
        // so a single line such as 16.png adds three paths and all three must exist.
        if (name.startsWith(QLatin1String(":/images/")))
            pictures << name;
        else
            for (const char *folder : {"96-DPI", "120-DPI", "144-DPI"})
                pictures << QStringLiteral(":/images/%1/").arg(QLatin1String(folder)) + name;
    }
    // Duplicates go first so that the count is of different pictures. The lower limit guards
    // against a collection step that finds next to nothing and lets the loop pass.
    pictures.removeDuplicates();
    QVERIFY(pictures.size() > 60);
    for (const QString &picture : pictures)
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
}

void TestPhotoDialogs::questionAnswers_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("back") << "BackApplicationDlg";
    QTest::newRow("exit") << "CloseApplicationDlg";
}

// Yes and No both close and leave their name; Escape leaves nothing, even
// after an earlier Yes to either question.
void TestPhotoDialogs::questionAnswers()
{
    QFETCH(QString, dialog);
    auto question = Make(dialog);
    // Both questions write their answer to the same variable, so the second dialog is needed to
    // show that one question does not pick up the other's answer.
    auto other = Make(dialog == QLatin1String("BackApplicationDlg") ? QStringLiteral("CloseApplicationDlg")
                                                                   : QStringLiteral("BackApplicationDlg"));
    // The same dialog object is shown and answered twice, so closing must only hide it and leave
    // it ready for the next time.
    for (const char *button : {"YesBtn", "NoBtn"}) {
        question->show();
        QVERIFY(QTest::qWaitForWindowExposed(question.get()));
        QTest::mouseClick(question->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        QVERIFY(!question->isVisible());
        QCOMPARE(PhotoAnswers::CloseDialogSender, QLatin1String(button));
    }
    // Leaves YesBtn in the shared answer just before the first question opens again. If Escape did
    // not end with an empty answer, the caller would take this old Yes as the reply.
    other->show();
    QTest::mouseClick(other->findChild<QPushButton *>(QStringLiteral("YesBtn")), Qt::LeftButton);
    QCOMPARE(PhotoAnswers::CloseDialogSender, QStringLiteral("YesBtn"));
    question->show();
    QVERIFY(QTest::qWaitForWindowExposed(question.get()));
    QTest::keyClick(question.get(), Qt::Key_Escape);
    QVERIFY(!question->isVisible());
    QCOMPARE(PhotoAnswers::CloseDialogSender, QString());
}

// Yes asks the repair to stop; No closes and leaves it running.
void TestPhotoDialogs::stopAnswers()
{
    // The button names mislead: OkBtn is No and OkBtn_2 is Yes. No is clicked first, while the
    // flag is still 0 from cleanup, so a wrong request to stop would show.
    StopDlg stop;
    stop.show();
    QTest::mouseClick(stop.OkBtn, Qt::LeftButton);
    QVERIFY(!stop.isVisible());
    QCOMPARE(RepairState::AbortRequested.load(), 0);
    stop.show();
    QTest::mouseClick(stop.OkBtn_2, Qt::LeftButton);
    QVERIFY(!stop.isVisible());
    QCOMPARE(RepairState::AbortRequested.load(), 1);
    QCOMPARE(stop.OkBtn_2->text(), QStringLiteral("Yes"));
    // This is the family the dialog asks for. QFont reports the requested name even when a
    // substitute font is drawn in its place.
    QCOMPARE(stop.OkBtn->font().family(), QStringLiteral("Segoe UI"));
}

// OK clears the copy counter; "Click here" opens the destination as one file
// URL; the link button looks like a link.
void TestPhotoDialogs::savingFinished()
{
    // Any value other than zero will do; it makes the clearing by OK visible at the end.
    RepairState::CopyCounter = 7;
    // The space, # and ? are there on purpose. In a URL parsed from plain text, # starts a
    // fragment and ? a query, which would cut the path short; the comparison through toLocalFile
    // shows that it arrives whole.
    const QString destination = QStringLiteral("/media/usb #1/Saved?/RepairedFiles");
    SavingFinishDlg dialog(nullptr, destination);
    dialog.show();
    QCOMPARE(PhotoAnswers::DialogPathText, destination);
    QTest::mouseClick(dialog.ViewSavedFiles, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_links.opened.at(0).toLocalFile(), destination);
    QVERIFY(dialog.ViewSavedFiles->isFlat());
    QVERIFY(dialog.ViewSavedFiles->font().underline());
    QCOMPARE(dialog.ViewSavedFiles->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(dialog.ViewSavedFiles->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(106, 104, 100));
    QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    QCOMPARE(RepairState::CopyCounter, 0u);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.windowFlags() & (Qt::Window | Qt::FramelessWindowHint), Qt::Window | Qt::FramelessWindowHint);
}

// The sample-file dialog starts with no choice; "Next" prepares it for the
// damaged file's kind; a chosen file fills the path and enables Repair; a
// cancelled chooser changes nothing; Cancel leaves sample repair.
void TestPhotoDialogs::sampleChoice()
{
    // Leftovers from an earlier repair, which the constructor has to clear; with empty values the
    // checks below would prove nothing.
    PhotoAnswers::SampleFilePath = QStringLiteral("/old/sample.jpg");
    PhotoAnswers::ApplySampleToAll = 1;
    ReferenceFileDlg sample(nullptr, QString());
    QCOMPARE(PhotoAnswers::SampleFilePath, QString());
    QCOMPARE(PhotoAnswers::ApplySampleToAll, 0);
    QVERIFY(!sample.RefRepairBtn->isEnabled());
    // The mask keeps just the window type, so additional hint flags do not affect the comparison.
    QCOMPARE(sample.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);

    // The offer is given the sample dialog as its partner: Next closes the offer, passes on the
    // suffix and shows the sample dialog. The suffix is in capitals and is HEIF rather than HEIC,
    // and must still count as that kind.
    AdvancedRepairDlg offer(nullptr, QString(), &sample);
    offer.FileSuffix = QStringLiteral("HEIF");
    offer.show();
    QTest::mouseClick(offer.NextBtn, Qt::LeftButton);
    QVERIFY(!offer.isVisible());
    QVERIFY(sample.isVisible());
    QVERIFY(sample.ForHeic());
    QCOMPARE(RepairState::SampleHeicChosen, 1);
    QCOMPARE(sample.RefRepairBtn->text(), QStringLiteral("Repair"));

    // Both are captured by reference. The test changes the chooser's next reply by assigning
    // answer, and reads the last filter from filterAsked; an empty answer plays the cancelled
    // chooser.
    QString filterAsked;
    QString answer;
    ReferenceFileDlg::ChooseFile = [&](QWidget *, const QString &, const QString &, const QString &filter) {
        filterAsked = filter;
        return answer;
    };
    QTest::mouseClick(sample.RefBrowse_Btn, Qt::LeftButton);
    QVERIFY(filterAsked.contains(QStringLiteral("*.heic")));
    QVERIFY(!sample.RefRepairBtn->isEnabled());
    QCOMPARE(PhotoAnswers::SampleFilePath, QString());
    answer = QStringLiteral("/photos/good sample.heic");
    QTest::mouseClick(sample.RefBrowse_Btn, Qt::LeftButton);
    QCOMPARE(PhotoAnswers::SampleFilePath, answer);
    QCOMPARE(sample.RefPath_Edit->toPlainText(), answer);
    QVERIFY(sample.RefRepairBtn->isEnabled());
    // Cancel has to undo the whole choice, since the same dialog object is used again below for
    // another kind of file.
    QTest::mouseClick(sample.cancle, Qt::LeftButton);
    QVERIFY(!sample.isVisible());
    QVERIFY(!sample.RefRepairBtn->isEnabled());
    QCOMPARE(RepairState::SampleHeicChosen, 0);

    sample.PrepareFor(QStringLiteral("JPG"));
    QTest::mouseClick(sample.RefBrowse_Btn, Qt::LeftButton);
    QVERIFY(filterAsked.contains(QStringLiteral("*.jpeg")));
    QCOMPARE(sample.label->text(), QStringLiteral("Add a sample JPEG:"));
}

// A dialog named before its form keeps its name; texts from the forms and
// the code; window kinds.
void TestPhotoDialogs::forms()
{
    BackApplicationDlg back;
    // The object name differs from the class name because it is set before the form is applied,
    // and the form names only a dialog that has no name yet. The preset dialog further down shows
    // the same rule on a plain QDialog.
    QCOMPARE(back.objectName(), QStringLiteral("BackDlg"));
    // Titles name this program and the dialog (never another program).
    QCOMPARE(back.windowTitle(), QStringLiteral("Mendolith - Back"));
    QCOMPARE(back.label_8->text(), QStringLiteral("Back"));
    QCOMPARE(back.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    CloseApplicationDlg exit;
    QCOMPARE(exit.windowTitle(), QStringLiteral("Mendolith - Exit"));
    QCOMPARE(exit.label_2->text(), QStringLiteral("Are you sure you want to exit?"));
    SavingFinishDlg saved(nullptr, QString());
    QCOMPARE(saved.windowTitle(), QStringLiteral("Mendolith - Saved"));
    QCOMPARE(saved.ViewSavedFiles->text(), QStringLiteral("Click here"));
    QCOMPARE(saved.windowModality(), Qt::NonModal);

    QDialog preset;
    preset.setObjectName(QStringLiteral("MyStop"));
    Ui::StopDialog form;
    form.setupUi(&preset);
    QCOMPARE(preset.objectName(), QStringLiteral("MyStop"));
    QCOMPARE(preset.windowTitle(), QStringLiteral("Mendolith - Stop Repair"));
}

// The finish dialogs cut their corners: the corner pixel is outside the
// mask, the middle inside, also after a resize.
void TestPhotoDialogs::roundedFinishDialogs()
{
    for (const char *name : {"SavingFinishDlg", "repairFinishDialog"}) {
        auto dialog = Make(QLatin1String(name));
        dialog->show();
        QVERIFY(!dialog->mask().contains(QPoint(0, 0)));
        // This is the check that proves there is a mask at all. A widget without one returns an
        // empty region, which contains no point, so the corner check alone would pass.
        QVERIFY(dialog->mask().contains(dialog->rect().center()));
        gRepairProgram.SetLanguage(QStringLiteral("DU"));
        SendLanguageChange(dialog.get());
        QVERIFY(!dialog->mask().contains(QPoint(dialog->width() - 1, dialog->height() - 1)));
        // Shows that the mask was rebuilt for the new size. The finish dialog grows from 498 x 174
        // to 520 x 184, so this point is (500, 92), beyond the right edge of the old mask.
        QVERIFY(dialog->mask().contains(QPoint(dialog->width() - 20, dialog->height() / 2)));
        // cleanup runs only after the whole test, so the language is put back here for the next
        // dialog in the loop.
        gRepairProgram.SetLanguage(QStringLiteral("EN"));
    }
}

// Each dialog and the About box at scale 1, for a person to look at; no
// one-line text is wider than its widget.
void TestPhotoDialogs::screenshots()
{
    // Without this variable no pictures are saved, but the width checks still run.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    // A failed check returns from this lambda only. The test is marked as failed, yet the loop
    // goes on to the remaining dialogs.
    const auto checkAndGrab = [&](QWidget *dialog, const QString &name) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // The measurement is for a single line of plain text, so it would be wrong for labels
            // that wrap and for rich text, whose tags would be counted as characters.
            if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text()))
                continue;
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(name + QLatin1Char(' ') + label->objectName()));
        }
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (!button->text().isEmpty())
                QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width(),
                         qPrintable(name + QLatin1Char(' ') + button->objectName()));
        }
        if (!folder.isEmpty())
            QVERIFY(dialog->grab().save(folder + QStringLiteral("/photo_%1.png").arg(name)));
    };
    for (const auto &entry : Dialogs()) {
        std::unique_ptr<QDialog> dialog(entry.second());
        // Typical texts are filled in here and below so that the pictures show the dialogs as in
        // use, not just as bare forms.
        if (auto *finished = qobject_cast<repairFinishDialog *>(dialog.get()))
            finished->repairedLabl->setText(QStringLiteral("3 of 4 photos were repaired. Select the photos to "
                                                           "save and click 'Save Repaired Files'."));
        if (auto *offer = qobject_cast<AdvancedRepairDlg *>(dialog.get()))
            offer->label->setText(QStringLiteral(
                "Advance Repair\n\nUse this option to repair severely damaged JPEG. \nClick Next to add a 'sample JPEG' "
                "of the same format,\nshot using the same device. The sample and the damaged JPEGs remain unchanged "
                "during repair process."));
        if (auto *sample = qobject_cast<ReferenceFileDlg *>(dialog.get()))
            sample->PrepareFor(QStringLiteral("jpg"));
        checkAndGrab(dialog.get(), entry.first);
    }
    // The support name and link must be stored, and the system faked, before the About box is
    // made. The keys begin with the language, EN, under the program's settings path.
    m_settings.Open(platform::SettingsLocationForRegistryPath(gRepairProgram.SettingsRegPath))
        ->SetValue(QStringLiteral("EN/SupportName"), QStringLiteral("Mendolith Support"));
    m_settings.Open(platform::SettingsLocationForRegistryPath(gRepairProgram.SettingsRegPath))
        ->SetValue(QStringLiteral("EN/SupportLink"), QStringLiteral("https://support.example/mendolith"));
    m_system.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    m_system.version = QStringLiteral("12");
    AboutDlg about;
    checkAndGrab(&about, QStringLiteral("AboutDlg"));
    // cleanup does not reset the fake system, so it is restored here.
    m_system = fakes::FakeSystemInfo();
}

void TestPhotoDialogs::titleIconsAreNoWhiteSquares_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("picture");
    // Two pictures at three scales make six rows, with names such as "16.png at 1.25".
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (const char *picture : {"16.png", "24.png"})
            QTest::addRow("%s at %.2f", picture, double(scale)) << scale << picture;
    }
}

// The icon in the top-left corner of the dialogs is the program's glyph, not
// a white tile (a white square on the dialog).
void TestPhotoDialogs::titleIconsAreNoWhiteSquares()
{
    QFETCH(float, scale);
    QFETCH(QString, picture);
    gRepairProgram.Scale = scale;
    const QImage icon(gRepairProgram.PictureFolder() + picture);
    // The scale is needed only for the folder above. It is put back before the checks, because a
    // failing check leaves the function at once.
    gRepairProgram.Scale = 1.0f;
    // Checked first, since the share of white means nothing for a picture that did not load.
    QVERIFY(!icon.isNull());
    // Less than a fifth may be opaque white, so a glyph with some white in it passes while a white
    // tile does not.
    QVERIFY2(OpaqueWhiteShare(icon) < 0.2, qPrintable(QString::number(OpaqueWhiteShare(icon))));
}

// Supplies main() with an application object and runs the class. The moc file is included after
// the class because Q_OBJECT is used in a source file, and the generated code needs the full class
// definition.
QTEST_MAIN(TestPhotoDialogs)
#include "tst_photo_dialogs.moc"
