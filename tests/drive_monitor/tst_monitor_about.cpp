// The drive monitor's About box: its pictures by the scale's DPI class, the
// support link label (escaped, web addresses only, opened through the
// box's own handler), the rows without ": ", the edition words, the
// per-language geometry, the title-strip drag and keys; pictures at three
// scales in English, French and Hindi for a person to look at.
#include "FakePlatform.h"
#include "FakeDesktop.h"
#include "drive_monitor/AboutDlg.h"
#include "drive_monitor/MonitorState.h"
#include "platform/FontSubstitutes.h"
#include "platform/SuiteBuild.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Apart from two static helpers called directly, the cases build a fresh AboutDlg against fake
// settings, system and link services and read its public labels, buttons and picture list.
// initTestCase installs the fakes once; QtTest then feeds a slot row by row from its _data partner
// and calls cleanup after each row. A case sets gMonitor and the stored values first and builds
// the box afterwards, because the box takes them up while it is built. Addresses the box opens are
// recorded in m_links.
class TestMonitorAbout : public QObject
{
    Q_OBJECT

private:
    // The fakes stand before the scopes that are given their addresses: members are destroyed in
    // reverse order, so the scopes end first.
    fakes::MemorySettingsProvider m_settings;
    fakes::FakeSystemInfo m_system;
    fakes::RecordingLinkOpener m_links;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    std::unique_ptr<platform::ScopedSystem> m_useSystem;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;

    // Writes to the fake store that SettingsRegPath points to, so initTestCase must have set that
    // path. Names begin with the language, as in "DE/SupportName". Call it before building the
    // dialog, whose label is filled during construction.
    void SetValue(const QString &name, const QString &value)
    {
        m_settings.Open(platform::SettingsLocationForRegistryPath(gMonitor.SettingsRegPath))->SetValue(name, value);
    }

private slots:
    void initTestCase();
    void cleanup();
    void dpiFolder_data();
    void dpiFolder();
    void picturesOfTheScale_data();
    void picturesOfTheScale();
    void supportLinkText_data();
    void supportLinkText();
    void supportLinkOpens();
    void rowsAndEdition_data();
    void rowsAndEdition();
    void geometry_data();
    void geometry();
    void dragAndKeys();
    void licence();
    void pictures();
};

void TestMonitorAbout::initTestCase()
{
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_useSystem = std::make_unique<platform::ScopedSystem>(&m_system);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    platform::InstallFontSubstitutes();
    gMonitor.SettingsRegPath =
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Vorlith\\Spindlewarde\\Spindlewarde");
}

// Runs after each data row, failed ones included, so the next row finds scale 1, English, edition
// 0, no stored values and no recorded links. m_system is not reset here; rowsAndEdition puts it
// back itself.
void TestMonitorAbout::cleanup()
{
    m_settings.stores.clear();
    m_links.opened.clear();
    gMonitor.Scale = 1.0f;
    gMonitor.SetLanguage(QStringLiteral("EN"));
    gMonitor.EditionCode = 0;
}

// 1 and 1.25 have folders of their own, 1.5 and 1.75 share the 144-DPI one, and scales below or
// between these classes (0.9, 1.1, 1.4) give an empty string.
void TestMonitorAbout::dpiFolder_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    QTest::newRow("1") << 1.0f << ":/images/Resources/96-DPI/";
    QTest::newRow("1.25") << 1.25f << ":/images/Resources/120-DPI/";
    QTest::newRow("1.1") << 1.1f << "";
    QTest::newRow("1.4") << 1.4f << "";
    QTest::newRow("1.5") << 1.5f << ":/images/Resources/144-DPI/";
    QTest::newRow("1.75") << 1.75f << ":/images/Resources/144-DPI/";
    QTest::newRow("0.9") << 0.9f << "";
    // Six significant digits: a scale a hair off 1.25 still counts as 1.25.
    QTest::newRow("1.2500001") << 1.2500001f << ":/images/Resources/120-DPI/";
}

void TestMonitorAbout::dpiFolder()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QCOMPARE(AboutDlg::DpiFolder(scale), folder);
}

void TestMonitorAbout::picturesOfTheScale_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder");
    QTest::newRow("1.25") << 1.25f << ":/images/Resources/120-DPI/";
    QTest::newRow("1.75") << 1.75f << ":/images/Resources/144-DPI/";
    QTest::newRow("1.1") << 1.1f << "";
    QTest::newRow("1") << 1.0f << ":/images/Resources/96-DPI/";
}

// Every picture from the scale's folder; at 1 the title icon and the large
// button come from the root; between the classes none at all.
void TestMonitorAbout::picturesOfTheScale()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    gMonitor.Scale = scale;
    AboutDlg dialog;
    // This case has to leave early: the size check below would fail on the empty list, and an
    // empty prefix matches any path.
    if (folder.isEmpty()) {
        QCOMPARE(dialog.PicturePaths, QStringList());
        return;
    }
    // Guards the loop: with an empty list nothing would land in outside, and the comparison for
    // the larger scales would pass without having checked a picture.
    QVERIFY(dialog.PicturePaths.size() >= 8);
    QStringList outside;
    for (const QString &path : dialog.PicturePaths) {
        if (!path.startsWith(folder))
            outside << path;
    }
    if (scale == 1.0f)
        QCOMPARE(outside, QStringList({":/images/Vorlith-Smart-16.png", ":/images/img_BigButtonActive.png"}));
    else
        QCOMPARE(outside, QStringList());
    QVERIFY(dialog.CloseButton->styleSheet().contains(folder + QStringLiteral("img_MediumButton.png")));
}

// A link that is no web address, or that holds a quote or angle bracket, is dropped whole, and the
// name stays in an anchor without href. The name itself is kept and escaped, so its markup shows
// as plain characters.
void TestMonitorAbout::supportLinkText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("text");
    QTest::newRow("web link") << "Vorlith Support" << "https://support.example/dm"
                              << "<a href=\"https://support.example/dm\">Vorlith Support</a>";
    QTest::newRow("empty link") << "Vorlith Support" << "" << "<a>Vorlith Support</a>";
    QTest::newRow("name with markup") << "<b>Help</b> & \"you\"" << "https://support.example/"
                                      << "<a href=\"https://support.example/\">&lt;b&gt;Help&lt;/b&gt; &amp; "
                                         "&quot;you&quot;</a>";
    QTest::newRow("javascript") << "Support" << "javascript:alert(1)" << "<a>Support</a>";
    QTest::newRow("quote in the link") << "Support" << "https://support.example/\" onclick=\"x"
                                       << "<a>Support</a>";
    QTest::newRow("angle in the link") << "Support" << "https://support.example/<script>" << "<a>Support</a>";
}

void TestMonitorAbout::supportLinkText()
{
    QFETCH(QString, name);
    QFETCH(QString, link);
    QFETCH(QString, text);
    QCOMPARE(AboutDlg::SupportLinkText(name, link), text);
}

// The label never opens links itself; its handler opens web addresses only.
void TestMonitorAbout::supportLinkOpens()
{
    gMonitor.SetLanguage(QStringLiteral("DE"));
    SetValue(QStringLiteral("DE/SupportName"), QStringLiteral("Kundendienst"));
    SetValue(QStringLiteral("DE/SupportLink"), QStringLiteral("https://support.example/de"));
    // The English link makes a wrong choice of language visible: the label must carry the /de
    // address.
    SetValue(QStringLiteral("EN/SupportLink"), QStringLiteral("https://support.example/en"));
    AboutDlg dialog;
    // QLabel emits linkActivated only while openExternalLinks is off. Switched on, the label would
    // hand the address to the desktop itself and the handler's filter would not run.
    QVERIFY(!dialog.SupportBtn->openExternalLinks());
    QCOMPARE(dialog.SupportBtn->text(), QStringLiteral("<a href=\"https://support.example/de\">Kundendienst</a>"));
    // Emitting the signal reaches the handler without a click. A web address, a script and an
    // empty string go in, and just the first may be opened.
    emit dialog.SupportBtn->linkActivated(QStringLiteral("https://support.example/de"));
    emit dialog.SupportBtn->linkActivated(QStringLiteral("javascript:alert(1)"));
    emit dialog.SupportBtn->linkActivated(QString());
    QCOMPARE(m_links.opened, QList<QUrl>{QUrl("https://support.example/de")});
}

void TestMonitorAbout::rowsAndEdition_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("word");
    QTest::newRow("0") << 0 << "Professional";
    QTest::newRow("1") << 1 << "Standard";
    QTest::newRow("2") << 2 << "Professional";
    QTest::newRow("3") << 3 << "Technician";
    QTest::newRow("4") << 4 << "ToolKit";
    QTest::newRow("5") << 5 << "Premium";
    QTest::newRow("9") << 9 << "Home";
}

// The fake system values and the edition are set before the box is built. Each value label is then
// compared with the bare text, so a leading ": " would fail the case.
void TestMonitorAbout::rowsAndEdition()
{
    QFETCH(int, edition);
    QFETCH(QString, word);
    gMonitor.EditionCode = quint8(edition);
    m_system.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    m_system.version = QStringLiteral("12");
    m_system.computer = QStringLiteral("monitor-pc");
    AboutDlg dialog;
    QCOMPARE(dialog.label_21->text(), word);
    QCOMPARE(dialog.OSLabel->text(), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    QCOMPARE(dialog.VersionLabel->text(), QStringLiteral("12"));
    QCOMPARE(dialog.UserLabel->text(), QStringLiteral("monitor-pc"));
    QCOMPARE(dialog.label_17->text(), QLatin1String(platform::SuiteVersion()));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Spindlewarde"));
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    m_system = fakes::FakeSystemInfo();
}

// Scaled numbers are cut, not rounded: the English SupportBtn (24, 239, 181, 22) at 1.25 gives 30,
// 298.75, 226.25 and 27.5, hence (30, 298, 226, 27). Languages have their own columns: label_21
// starts at x 140 in German but at 119 in Spanish.
void TestMonitorAbout::geometry_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("EN support") << "EN" << 1.0f << "SupportBtn" << QRect(24, 239, 181, 22);
    QTest::newRow("EN value") << "EN" << 1.0f << "OSLabel" << QRect(115, 185, 266, 16);
    QTest::newRow("1.25 support") << "EN" << 1.25f << "SupportBtn" << QRect(30, 298, 226, 27);
    QTest::newRow("DE support") << "DE" << 1.0f << "SupportBtn" << QRect(24, 239, 300, 22);
    QTest::newRow("DE value") << "DE" << 1.0f << "label_21" << QRect(140, 95, 266, 16);
    QTest::newRow("DE row name") << "DE" << 1.0f << "label_22" << QRect(24, 185, 70, 16);
    QTest::newRow("FR heading") << "FR" << 1.0f << "label_16" << QRect(24, 160, 453, 20);
    QTest::newRow("FR line") << "FR" << 1.0f << "line1" << QRect(208, 80, 160, 1);
    QTest::newRow("ES edition") << "ES" << 1.0f << "label_21" << QRect(119, 95, 266, 16);
    QTest::newRow("CN support") << "CN" << 1.0f << "SupportBtn" << QRect(20, 239, 65, 30);
    QTest::newRow("CN title") << "CN" << 1.0f << "label_18" << QRect(24, 15, 311, 25);
    QTest::newRow("KO value") << "KO" << 1.0f << "VersionLabel" << QRect(133, 205, 180, 16);
    QTest::newRow("JA line") << "JA" << 1.0f << "line2" << QRect(148, 170, 200, 1);
}

void TestMonitorAbout::geometry()
{
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QString, widget);
    QFETCH(QRect, rect);
    gMonitor.SetLanguage(language);
    gMonitor.Scale = scale;
    AboutDlg dialog;
    dialog.show();
    QCOMPARE(dialog.size(), QSize(int(602 * scale), int(368 * scale)));
    // Widgets are found by object name, so renaming one in the dialog breaks its row here. The
    // check below stops the case before a null pointer is used.
    auto *found = dialog.findChild<QWidget *>(widget);
    QVERIFY(found);
    QCOMPARE(found->geometry(), rect);
    // A language change takes the new table.
    gMonitor.SetLanguage(QStringLiteral("CN"));
    // sendEvent returns after the dialog has handled the event, so the new rectangles can be read
    // at once. The scale is kept: at 1.25 the Chinese SupportBtn becomes (25, 298, 81, 37).
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    QCOMPARE(dialog.SupportBtn->geometry(),
             QRect(int(20 * scale), int(239 * scale), int(65 * scale), int(30 * scale)));
    QCOMPARE(dialog.Caption->text(), QStringLiteral("About"));
}

// Dragged by the title strip only; no key closes it.
void TestMonitorAbout::dragAndKeys()
{
    AboutDlg dialog;
    dialog.move(40, 40);
    dialog.show();
    // Read back after show, since a window manager may put the window somewhere other than move
    // asked.
    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&dialog, QPoint(150, 150));
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    QCOMPARE(dialog.pos(), start);
    // A plain QDialog acts on these keys: Escape rejects it, and Return or Enter presses its
    // default button. This box must stay open on them.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&dialog, Qt::Key(key));
        QVERIFY(dialog.isVisible());
    }
    QTest::mouseClick(dialog.CloseButton, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// The folder name holds a space and a #. In an address parsed from text the # would start a
// fragment and cut the path short, so getting the full path back shows that the URL keeps it as
// part of the file path. The language code picks the file: HI gives Eula_HI.pdf.
void TestMonitorAbout::licence()
{
    gMonitor.AppDirPath = QStringLiteral("/opt/Spindle warde #2");
    gMonitor.SetLanguage(QStringLiteral("HI"));
    AboutDlg dialog;
    dialog.show();
    QTest::mouseClick(dialog.LicenseButton, Qt::LeftButton);
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_links.opened[0].toLocalFile(), QStringLiteral("/opt/Spindle warde #2/Eula_HI.pdf"));
}

// Nine boxes, three scales by three languages, must have the right size and fit the texts of five
// labels. Pictures are saved only when SX_SCREENSHOT_DIR is set; otherwise the checks run alone. A
// failed check leaves the whole slot, so the remaining combinations are then skipped.
void TestMonitorAbout::pictures()
{
    SetValue(QStringLiteral("EN/SupportName"), QStringLiteral("Vorlith Support"));
    SetValue(QStringLiteral("EN/SupportLink"), QStringLiteral("https://support.example/"));
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (const char *language : {"EN", "FR", "HI"}) {
            gMonitor.Scale = scale;
            gMonitor.SetLanguage(QLatin1String(language));
            AboutDlg dialog;
            dialog.show();
            QCOMPARE(dialog.size(), QSize(int(602 * scale), int(368 * scale)));
            for (QLabel *row : {dialog.label_7, dialog.label_21, dialog.label_17, dialog.UserLabel, dialog.OSLabel})
                QVERIFY2(row->fontMetrics().horizontalAdvance(row->text()) <= row->width(),
                         qPrintable(row->objectName()));
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                QVERIFY(dialog.grab().save(
                    folder + QStringLiteral("/monitor_about_%1_%2.png").arg(scale).arg(QLatin1String(language))));
            }
        }
    }
}

// Defines main and creates the application object that widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMonitorAbout)
#include "tst_monitor_about.moc"
