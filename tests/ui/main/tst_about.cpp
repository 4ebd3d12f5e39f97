// The main program's About box and licence agreement: title, edition,
// version, licensee and system rows (the platform layer's fake), the
// support button, the maker's notice, the per-language geometry at two
// scales, drag and keys, the language change; the licence as one file URL
// (recorded, and through QDesktopServices' own handler) or, in the
// recovery-drive build, as text. Pictures in three themes and three
// languages.
#include "MainTestSupport.h"
#include "FakeDesktop.h"
#include "ModalAnswer.h"

#include "core/LanguageValues.h"
#include "core/StartupChoices.h"
#include "ui/kit/DialogDrag.h"
#include "ui/main/AboutDlg.h"
#include "platform/SuiteBuild.h"

#include <QAction>
#include <QDesktopServices>
#include <QPushButton>
#include <QTextEdit>

// Drives the About box and the licence dialog against fakes for settings, system information and
// link opening, and checks their texts, geometry and the links they ask for. The fakes go in once
// for the whole run and are shared by the tests. A test sets the global state first (edition,
// language, theme, scale, settings) and then builds an AboutDlg, whose widgets it reads directly.
// cleanup() puts most of that shared state back between tests. The class here stands in for the
// desktop's file handler and collects the URLs handed to it.
class FileUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot through the name passed as a string to setUrlHandler(), so
    // a rename here still compiles but the handler is no longer reached.
    void record(const QUrl &url) { urls << url; }
};

namespace {

// The push-button counterpart of TextFits(). It compares the bare text width with the whole button
// width, without style padding; an exact match counts as fitting.
bool ButtonTextFits(const QPushButton *button)
{
    return button->fontMetrics().horizontalAdvance(button->text()) <= button->width();
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private:
    // Owned here as a raw pointer: created in initTestCase() and deleted in cleanupTestCase().
    MainWindowEnvironment *m_env = nullptr;
    fakes::FakeSystemInfo m_system;
    fakes::RecordingLinkOpener m_links;
    // The two guards hold pointers to the fakes above. Members are destroyed in reverse order, so
    // declaring the guards after the fakes lets them go first.
    std::unique_ptr<platform::ScopedSystem> m_useSystem;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;

    // The key is built from the language active at the time of the call, so SetLanguageFlags() has
    // to come first. A value for another language needs its full key, as with "EN/SupportName" in
    // supportButton().
    void SetLanguageValue(const QString &name, const QString &value)
    {
        m_env->SetProductKeyValue(LanguageValuePrefix(ActiveLanguage()) + name, value);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void titleAndEdition_data();
    void titleAndEdition();
    void editionAgreesWithTitleBar_data();
    void editionAgreesWithTitleBar();
    void rowsAndNotice();
    void supportButton_data();
    void supportButton();
    void geometry_data();
    void geometry();
    void languageChange();
    void dragAndKeys();
    void openedFromTheMainWindow();
    void licenseFile_data();
    void licenseFile();
    void licenseThroughTheDesktop();
    void licenseInsideTheProgram();
    void pictures();
};

void TestAbout::initTestCase()
{
    m_env = new MainWindowEnvironment;
    m_useSystem = std::make_unique<platform::ScopedSystem>(&m_system);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
}

void TestAbout::cleanupTestCase()
{
    // Undone in the reverse order of initTestCase(), with the in-memory settings last.
    m_useLinks.reset();
    m_useSystem.reset();
    delete m_env;
}

// QtTest runs this after each test function and each data row, also when a failed check made the
// function return early.
void TestAbout::cleanup()
{
    CancelPendingAnswers();
    m_env->settings.stores.clear();
    // Besides product and edition, this brings back scale 1 and the Dark theme, which geometry()
    // and the theme tests change.
    m_env->UseEdition(ProductDataRecovery, 0, false);
    m_links.opened.clear();
    SetLanguageFlags(LanguageEN);
    gApp.AppDirPath.clear();
    // Dialogs on a test's stack are already gone at this point, so this reaches only
    // heap-allocated ones that are still alive.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<KitDialog *>(widget))
            delete widget;
    }
}

void TestAbout::titleAndEdition_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("editionRow");
    QTest::newRow("data 4") << 16 << 4 << "Salvorix" << ": ToolKit";
    QTest::newRow("data 2") << 16 << 2 << "Salvorix" << ": Professional";
    QTest::newRow("forensic") << 16 << 6 << "Corvanta" << ": Forensic";
    QTest::newRow("forensic toolkit") << 16 << 7 << "Tessarch" << ": Tessarch";
    QTest::newRow("photo 1") << 32 << 1 << "Lumarine" << ": Standard";
    // Codes 0 and 8 have no edition name: the row keeps its ": " with nothing after it, and the
    // title is still the product's.
    QTest::newRow("edition 0") << 16 << 0 << "Salvorix" << ": ";
    QTest::newRow("edition 8") << 16 << 8 << "Salvorix" << ": ";
}

// The edition the About box names is the one the title bar names.
void TestAbout::editionAgreesWithTitleBar_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("titleBar");
    // Edition 0 goes through UseEdition() here and becomes the product's own edition: ToolKit for
    // product 16, Standard for product 32.
    QTest::newRow("data default") << 16 << 0 << "Salvorix ToolKit";
    QTest::newRow("data 3") << 16 << 3 << "Salvorix Technician";
    QTest::newRow("data 5") << 16 << 5 << "Salvorix Premium";
    QTest::newRow("photo default") << 32 << 0 << "Lumarine Standard";
    QTest::newRow("photo 2") << 32 << 2 << "Lumarine Professional";
}

void TestAbout::editionAgreesWithTitleBar()
{
    QFETCH(int, product);
    QFETCH(int, edition);
    QFETCH(QString, titleBar);
    m_env->UseEdition(quint8(product), quint8(edition), false);
    QCOMPARE(RunningEditionTitle(), titleBar);
    AboutDlg dialog(0);
    // The expected row is the title bar text from the second word on: "Salvorix ToolKit" gives ":
    // ToolKit".
    QCOMPARE(dialog.label_21->text(), QStringLiteral(": ") + titleBar.section(QLatin1Char(' '), 1));
}

void TestAbout::titleAndEdition()
{
    QFETCH(int, product);
    QFETCH(int, edition);
    QFETCH(QString, title);
    QFETCH(QString, editionRow);
    // UseEdition() would turn edition 0 into the product's own edition, so 1 is passed in its
    // place. The raw code is written afterwards, and the order matters: that is how the dialog
    // gets to see a real 0.
    m_env->UseEdition(quint8(product), quint8(edition ? edition : 1), false);
    gApp.EditionCode = quint8(edition);
    AboutDlg dialog(0);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.label_18->text(), title);
    QCOMPARE(dialog.label_21->text(), editionRow);
    QCOMPARE(dialog.label_17->text(), QStringLiteral(": ") + QLatin1String(platform::SuiteVersion()));
    QCOMPARE(dialog.TitleTextLabel()->text(), QStringLiteral("About"));
    // A dialog: transient for the main window under a window manager.
    QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
}

void TestAbout::rowsAndNotice()
{
    m_system.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    m_system.version = QStringLiteral("12");
    m_system.computer = QStringLiteral("lab-pc");
    {
        // The inner scope ends the first dialog before the notice setting is written, so the two
        // dialogs show the built-in notice and the installed one separately.
        AboutDlg dialog(0);
        QCOMPARE(dialog.UserLabel->text(), QStringLiteral(": lab-pc"));
        QCOMPARE(dialog.OSLabel->text(), QStringLiteral(": Debian GNU/Linux 12 (bookworm)"));
        QCOMPARE(dialog.VersionLabel->text(), QStringLiteral(": 12"));
        // Only the maker's name is required, so the rest of the built-in notice can change without
        // breaking the test.
        QVERIFY(dialog.label_12->text().contains(QStringLiteral("Vorlith")));
    }
    // This key carries no language prefix, unlike the support name and link.
    m_env->SetProductKeyValue(QStringLiteral("AboutCopyrightText"), QStringLiteral("© Installed notice"));
    AboutDlg dialog(0);
    QCOMPARE(dialog.label_12->text(), QStringLiteral("© Installed notice"));
    // cleanup() does not touch m_system, so the default fake is put back here.
    m_system = fakes::FakeSystemInfo();
}

void TestAbout::supportButton_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("pe");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("opens");
    QTest::newRow("vibrant") << 3 << false << "https://support.example/de" << "#00D7FF" << true;
    QTest::newRow("dark") << 2 << false << "http://support.example/de" << "#67C2FF" << true;
    QTest::newRow("light") << 1 << false << "https://support.example/de" << "#026FF3" << true;
    QTest::newRow("empty link") << 2 << false << "" << "#67C2FF" << false;
    // The button stays enabled for this link, but a click must not pass on anything except http or
    // https.
    QTest::newRow("not a web page") << 2 << false << "file:///etc/passwd" << "#67C2FF" << false;
    // The link is a valid one, so it is the build alone that disables the button.
    QTest::newRow("PE build") << 2 << true << "https://support.example/de" << "#67C2FF" << false;
}

void TestAbout::supportButton()
{
    QFETCH(int, theme);
    QFETCH(bool, pe);
    QFETCH(QString, link);
    QFETCH(QString, colour);
    QFETCH(bool, opens);
    SetLanguageFlags(LanguageDE);
    gApp.Theme = quint8(theme);
    gApp.PeBuild = pe;
    SetLanguageValue(QStringLiteral("SupportName"), QStringLiteral("Vorlith Kundendienst"));
    SetLanguageValue(QStringLiteral("SupportLink"), link);
    // A decoy: this text would appear on the button if the dialog ignored the active language,
    // German.
    m_env->SetProductKeyValue(QStringLiteral("EN/SupportName"), QStringLiteral("English support"));
    AboutDlg dialog(0);
    dialog.show();
    QCOMPARE(dialog.SupportBtn->text(), QStringLiteral("Vorlith Kundendienst"));
    QVERIFY(dialog.SupportBtn->font().underline());
    QVERIFY(dialog.SupportBtn->styleSheet().contains(QStringLiteral("color:") + colour));
    QCOMPARE(dialog.SupportBtn->isEnabled(), !pe);
    QTest::mouseClick(dialog.SupportBtn, Qt::LeftButton);
    // The whole list is compared, so a link opened twice by one click fails as well.
    QCOMPARE(m_links.opened, opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    gApp.PeBuild = false;
}

void TestAbout::geometry_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("EN dialog") << 0 << 1.0f << "AboutDialog" << QRect(0, 0, 526, 360);
    QTest::newRow("EN frame") << 0 << 1.0f << "frame" << QRect(182, 32, 321, 321);
    QTest::newRow("EN support") << 0 << 1.0f << "SupportBtn" << QRect(24, 225, 105, 32);
    // Expected values are the scale 1 numbers times the scale with the fraction dropped: 526 *
    // 1.25 = 657.5 gives 657, and the notice's y of 35 * 1.25 = 43.75 gives 43, not 44.
    QTest::newRow("1.25 dialog") << 0 << 1.25f << "AboutDialog" << QRect(0, 0, 657, 450);
    QTest::newRow("1.25 frame") << 0 << 1.25f << "frame" << QRect(227, 40, 401, 401);
    QTest::newRow("1.25 notice") << 0 << 1.25f << "label_12" << QRect(30, 43, 400, 37);
    QTest::newRow("FR notice") << 2 << 1.0f << "label_12" << QRect(24, 35, 330, 30);
    QTest::newRow("FR close") << 2 << 1.0f << "CloseButton" << QRect(210, 270, 103, 20);
    QTest::newRow("DE licence") << 1 << 1.0f << "LicenseButton" << QRect(24, 270, 170, 20);
    QTest::newRow("BR close") << 9 << 1.0f << "CloseButton" << QRect(210, 270, 90, 20);
    QTest::newRow("DU support") << 8 << 1.0f << "SupportBtn" << QRect(24, 225, 120, 32);
    QTest::newRow("JA heading") << 5 << 1.0f << "label_16" << QRect(24, 157, 181, 16);
    QTest::newRow("HI version row") << 10 << 1.0f << "label_17" << QRect(130, 111, 169, 20);
    QTest::newRow("HI system row") << 10 << 1.0f << "OSLabel" << QRect(130, 177, 181, 20);
    QTest::newRow("HI at 1.5") << 10 << 1.5f << "UserLabel" << QRect(195, 196, 300, 30);
}

void TestAbout::geometry()
{
    QFETCH(int, language);
    QFETCH(float, scale);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    SetLanguageFlags(language);
    gApp.UiScale = scale;
    AboutDlg dialog(0);
    dialog.show();
    // findChild() searches below the dialog and never returns the dialog itself, so its own name
    // is handled apart. Only its size is compared, and equal minimum and maximum sizes show that
    // it cannot be resized.
    if (widget == dialog.objectName()) {
        QCOMPARE(dialog.size(), rect.size());
        QCOMPARE(dialog.minimumSize(), rect.size());
        QCOMPARE(dialog.maximumSize(), rect.size());
    } else {
        auto *found = dialog.findChild<QWidget *>(widget);
        QVERIFY(found);
        QCOMPARE(found->geometry(), rect);
    }
    // Both sides must be cut to the same whole number at each scale, for instance 321 * 1.25 =
    // 401.25 to 401.
    QCOMPARE(dialog.frame->width(), dialog.frame->height());
}

void TestAbout::languageChange()
{
    AboutDlg dialog(0);
    QCOMPARE(dialog.label_12->width(), 320);
    SetLanguageFlags(LanguageFR);
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers at once, so the open dialog must already have the French geometry on
    // the next line: the notice grows from 320 to 330.
    QCoreApplication::sendEvent(&dialog, &change);
    QCOMPARE(dialog.label_12->width(), 330);
    QCOMPARE(dialog.CloseButton->x(), 210);
    // The wording expected after the switch is still the English one; in this test the geometry is
    // what tells the two languages apart.
    QCOMPARE(dialog.TitleTextLabel()->text(), QStringLiteral("About"));
    QCOMPARE(dialog.LicenseButton->text(), QStringLiteral("View User License"));
}

// Dragged from anywhere inside; neither Escape nor Enter closes it.
void TestAbout::dragAndKeys()
{
    AboutDlg dialog(0);
    dialog.move(50, 50);
    dialog.show();
    // The event goes straight to the dialog, although the point lies over the area of the frame,
    // which spans 182 to 502 across and 32 to 352 down at scale 1.
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QVERIFY(DialogDragActive);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QVERIFY(!DialogDragActive);
    // A plain QDialog is rejected by Escape and clicks its default button on Enter, so these keys
    // would close it without special handling.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&dialog, Qt::Key(key));
        QVERIFY(dialog.isVisible());
    }
    QTest::mouseClick(dialog.CloseButton, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestAbout::openedFromTheMainWindow()
{
    auto *window = new MainWindow;
    window->show();
    QRect shownAt;
    // Armed before the action is triggered, because the trigger does not return until the modal
    // dialog has closed. The geometry is copied out since the dialog no longer exists afterwards.
    const auto answered = AnswerNextModal([&](QWidget *modal) {
        QVERIFY(qobject_cast<AboutDlg *>(modal));
        QCOMPARE(modal->parentWidget(), static_cast<QWidget *>(window));
        shownAt = modal->geometry();
        qobject_cast<AboutDlg *>(modal)->CloseButton->click();
    });
    window->AboutAction->trigger();
    QVERIFY(*answered);
    // Whole-number halving lets centres such as 400 and 401 count as equal, which allows for the
    // odd pixel left by centring.
    QCOMPARE(shownAt.center().x() / 2, window->geometry().center().x() / 2);
    // The dialog must be destroyed after closing, not merely hidden, or each opening would leave
    // another child on the window.
    QVERIFY(!window->findChild<AboutDlg *>());
    MainWindowEnvironment::Forget(window);
}

void TestAbout::licenseFile_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << 0 << "/opt/Salvorix" << "/opt/Salvorix/Eula_EN.pdf";
    QTest::newRow("German") << 1 << "/opt/Salvorix" << "/opt/Salvorix/Eula_DE.pdf";
    QTest::newRow("Dutch") << 8 << "/opt/Salvorix" << "/opt/Salvorix/Eula_DU.pdf";
    QTest::newRow("Hindi") << 10 << "/opt/Salvorix" << "/opt/Salvorix/Eula_HI.pdf";
    // If this path were parsed as URL text, everything after "#" would become a fragment and the
    // file name would be lost. It has to be converted as a local path.
    QTest::newRow("blanks, # and accents") << 2 << "/tmp/Données #1 ?x/prog"
                                           << "/tmp/Données #1 ?x/prog/Eula_FR.pdf";
}

// One file URL of the agreement's path; each click asks again.
void TestAbout::licenseFile()
{
    QFETCH(int, language);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    SetLanguageFlags(language);
    gApp.AppDirPath = folder;
    AboutDlg dialog(0);
    dialog.show();
    QTest::mouseClick(dialog.LicenseButton, Qt::LeftButton);
    QTest::mouseClick(dialog.LicenseButton, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 2);
    for (const QUrl &url : m_links.opened) {
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), file);
        QVERIFY(!url.hasFragment());
        QVERIFY(!url.hasQuery());
    }
}

void TestAbout::licenseThroughTheDesktop()
{
    FileUrlCatcher catcher;
    // The handler keeps a pointer to the local catcher, so it is removed again before this
    // function ends.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "record");
    // The real opener, told that the desktop has a viewer.
    platform::DesktopLinkOpener desktop([](const QUrl &) { return true; });
    platform::SetLinks(&desktop);
    gApp.AppDirPath = QStringLiteral("/tmp/Données #1/prog");
    {
        AboutDlg dialog(0);
        dialog.OpenLicense();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // `desktop` is a local object, so the recording fake must be back in place before it goes out
    // of scope.
    platform::SetLinks(&m_links);
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls[0].toLocalFile(), QStringLiteral("/tmp/Données #1/prog/Eula_EN.pdf"));
}

// The recovery-drive build shows the ".dat" text itself, empty when the
// file is missing.
void TestAbout::licenseInsideTheProgram()
{
    QTemporaryDir appDir;
    gApp.AppDirPath = appDir.path();
    gApp.PeBuild = true;
    SetLanguageFlags(LanguageIT);
    QFile text(appDir.filePath(QStringLiteral("PE_Eula_IT.dat")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Contratto di licenza\nRiga due\n");
    // Closing flushes the text to disk before the dialog reads it.
    text.close();
    AboutDlg dialog(0);
    dialog.OpenLicense();
    // OpenLicense() returns while the agreement is still open, so the dialog can be looked up and
    // inspected right after the call.
    auto *eula = dialog.findChild<EulaDialog *>();
    QVERIFY(eula && eula->isVisible());
    QVERIFY(m_links.opened.isEmpty());
    QCOMPARE(eula->textEdit->toPlainText(), QStringLiteral("Contratto di licenza\nRiga due\n"));
    QCOMPARE(eula->size(), QSize(440, 300));
    QCOMPARE(eula->CloseButton->geometry(), QRect(343, 231, 88, 21));
    QCOMPARE(eula->TitleTextLabel()->text(), QStringLiteral("License Agreement"));
    QCOMPARE(eula->windowModality(), Qt::ApplicationModal);
    eula->close();
    // The closed dialog is deleted only once events are processed, hence the wait. It must be gone
    // before the next OpenLicense(), or findChild() could return the Italian one.
    QTRY_VERIFY(!dialog.findChild<EulaDialog *>());

    // No Korean file was written to the folder: the dialog must still open, with empty text.
    SetLanguageFlags(LanguageKO);
    dialog.OpenLicense();
    eula = dialog.findChild<EulaDialog *>();
    QVERIFY(eula);
    QCOMPARE(eula->textEdit->toPlainText(), QString());
    gApp.PeBuild = false;
}

// Both boxes in the three themes and in English, French and Hindi: sizes,
// the square frame and no row or button text clipped.
void TestAbout::pictures()
{
    m_system.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    m_env->SetProductKeyValue(QStringLiteral("EN/SupportName"), QStringLiteral("Vorlith Support"));
    const struct
    {
        quint8 theme;
        const char *name;
    } themes[] = {{ThemeLight, "light"}, {ThemeDark, "dark"}, {ThemeVibrant, "vibrant"}};
    const struct
    {
        int language;
        const char *name;
    } languages[] = {{LanguageEN, "en"}, {LanguageFR, "fr"}, {LanguageHI, "hi"}};
    for (const auto &theme : themes) {
        for (const auto &language : languages) {
            gApp.Theme = theme.theme;
            SetLanguageFlags(language.language);
            AboutDlg about(1);
            about.show();
            QCOMPARE(about.size(), QSize(526, 360));
            QCOMPARE(about.frame->size(), QSize(321, 321));
            // TextFits() measures a text as one single line. The notice, label_12, is not among
            // the rows checked here.
            for (QLabel *row : {about.label_7, about.label_21, about.label_6, about.label_17, about.label_19,
                                about.UserLabel, about.label_22, about.label_15, about.label_20, about.label_16})
                QVERIFY2(TextFits(row), qPrintable(row->objectName() + QLatin1Char(' ') + language.name));
            for (QPushButton *button : {about.LicenseButton, about.CloseButton, about.SupportBtn})
                QVERIFY2(ButtonTextFits(button), qPrintable(button->objectName()));
            // Gives names such as about_dark_fr. KeepPicture() writes nothing when
            // SX_SCREENSHOT_DIR is empty, while the checks above still run.
            KeepPicture(about.grab().toImage(),
                        QStringLiteral("about_%1_%2").arg(QLatin1String(theme.name), QLatin1String(language.name)));
        }
        // The inner loop ends in Hindi, so English is set again before the agreement is built.
        SetLanguageFlags(LanguageEN);
        EulaDialog eula(1);
        eula.textEdit->setPlainText(QStringLiteral("End-user licence agreement."));
        eula.show();
        QVERIFY(ButtonTextFits(eula.CloseButton));
        KeepPicture(eula.grab().toImage(), QStringLiteral("eula_%1").arg(QLatin1String(theme.name)));
    }
    m_system = fakes::FakeSystemInfo();
}

// Creates the QApplication and runs the private slots. The moc include after it is needed because
// the Q_OBJECT classes are defined in this source file, not in a header.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
