// The update check against a local HTTPS server (its certificate trusted as
// an extra authority, as the checker is told to): the version file's
// parsing and comparison over a table of files, each program's outcome and
// message for newer files, nothing newer, 404, a closed port, plain http,
// an untrusted certificate, a redirect to http, an oversized file, no
// address and no network, and a server that never answers while the GUI
// thread's timers keep ticking. The notice's text and keys.
#include "update/InstallerDownload.h"
#include "update/UpdateChecker.h"
#include "update/UpdateNotice.h"
#include "update/VersionFile.h"

#include "BootMediaFixtures.h"
#include "ContextTranslator.h"
#include "FakePlatform.h"

#include "platform/Platform.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QtTest>

using update::CheckOutcome;
using update::UpdateProgram;

// QTest::addColumn and QFETCH carry their values in a QVariant, so both enums must be registered
// as metatypes, at global scope and ahead of the data functions that use them as columns.
Q_DECLARE_METATYPE(update::UpdateProgram)
Q_DECLARE_METATYPE(update::CheckOutcome)

namespace {

// Host() hands this path to the checker and also derives the fake store's name from it. Both must
// come from the same constant, or the checker would look in a store that was never filled.
const QString kKeyPath = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Vorlith\\Test Product");

} // namespace

// One HTTPS server and one in-memory settings store serve the whole run. QtTest calls init() and
// cleanup() around each data row, so what a row leaves in the store, the counters or the served
// folder does not reach the next one.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void versionFile_data();
    void versionFile();
    void outcome_data();
    void outcome();
    void serverThatNeverAnswers();
    void noticeTextAndKeys_data();
    void noticeTextAndKeys();

private:
    // Serves `text` as the version file of `program` and points the
    // product key's base value (of `language`) at `base` ("@" the server).
    update::UpdateHost Host(UpdateProgram program, const QString &base, bool askedByUser);
    QTemporaryDir m_cache;
    std::unique_ptr<bootmedia::HttpsServer> m_server;
    fakes::MemorySettingsProvider m_settings;
    // Declared after m_settings, whose address it receives, so it is destroyed first and never
    // outlives the provider it points to.
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
    QStringList m_messages;
    // Counts checkEnded calls rather than keeping a flag, so that a check ending twice would show
    // up as 2.
    int m_ended = 0;
};

void TestUpdateCheck::initTestCase()
{
    // Points the user cache directory into the temporary folder, so that files cached during the
    // run stay out of the real one. It has to be set before anything asks for a cache path.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    m_server = std::make_unique<bootmedia::HttpsServer>();
    QVERIFY2(m_server->Port() > 0, "the local https server did not start");
    m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
}

void TestUpdateCheck::init()
{
    m_settings.stores.clear();
    m_messages.clear();
    m_ended = 0;
    // LastCheckResult() returns a reference to state shared by the whole process; without this
    // reset a notice flag or version found by one row would still be set in the next.
    update::LastCheckResult() = update::UpdateCheckResult();
}

void TestUpdateCheck::cleanup()
{
    // A version file left by one row would be served to the next, and the 404 rows, which work by
    // writing no file, would then find one. The folder itself is made again because outcome()
    // opens its file there without creating directories.
    QDir(m_server->Folder()).removeRecursively();
    QDir().mkpath(m_server->Folder());
}

update::UpdateHost TestUpdateCheck::Host(UpdateProgram program, const QString &base, bool askedByUser)
{
    update::UpdateHost host;
    host.program = program;
    host.productKeyPath = kKeyPath;
    host.languageCode = QStringLiteral("EN");
    host.askedByUser = askedByUser;
    // Only the message text is kept; the first argument is dropped, so the tests make no statement
    // about it.
    host.showMessage = [this](const QString &, const QString &text) { m_messages << text; };
    host.checkEnded = [this] { ++m_ended; };
    host.networkUp = [] { return true; };
    host.extraCaCertificatesFile = m_server->CaFile();
    QString link = base;
    link.replace(QLatin1Char('@'), QStringLiteral("https://127.0.0.1:%1/").arg(m_server->Port()));
    const platform::SettingsLocation location = platform::SettingsLocationForRegistryPath(kKeyPath);
    // The fake provider keys its stores by "organisation|application", the two parts that the
    // platform code derives from the registry path.
    const QString store = location.organisation + QLatin1Char('|') + location.application;
    // This program has its address and version under names of its own with a "dm" prefix; the
    // others share the plain names.
    const bool monitor = program == UpdateProgram::Spindlewarde;
    // Tests for null, not empty: a null base leaves the value out of the store altogether, which
    // is what the "no address" rows need.
    if (!link.isNull())
        m_settings.stores[store].insert(monitor ? QStringLiteral("EN/dmUpdateNewLink") : QStringLiteral("EN/UpdateNewLink"), link);
    m_settings.stores[store].insert(monitor ? QStringLiteral("dmVersion") : QStringLiteral("Version"), QStringLiteral("12.3.0.2"));
    return host;
}

void TestUpdateCheck::versionFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("minor");
    QTest::addColumn<bool>("major");
    QTest::addColumn<QString>("latestUpdate");
    QTest::addColumn<QString>("latestMajor");
    // Installed: 12.3.0.2.
    QTest::newRow("minor update") << QByteArray("12.3.0.5\n") << true << true << false << "12.3.0.5" << "";
    QTest::newRow("major on line 2") << QByteArray("12.3.0.2\n13.0.0.0\n") << true << false << true << "" << "13.0.0.0";
    QTest::newRow("major on line 1") << QByteArray("13.0.0.0") << true << false << true << "13.0.0.0" << "";
    QTest::newRow("older minor") << QByteArray("12.2.9.9\n") << true << false << false << "" << "";
    QTest::newRow("older major") << QByteArray("11.9.9.9\n") << true << false << false << "" << "";
    QTest::newRow("same") << QByteArray("12.3.0.2\n12.3.0.2\n") << true << false << false << "" << "";
    QTest::newRow("build cut to one digit") << QByteArray("12.3.0.25\n") << true << false << false << "" << "";
    QTest::newRow("12.3.0.12 reads 12.3.0.1") << QByteArray("12.3.0.12\n") << true << false << false << "" << "";
    // The parts compare as numbers: 9 is below 12, although the text "9" would sort after "12".
    QTest::newRow("one-digit major") << QByteArray("9.4.1.0\n") << true << false << false << "" << "";
    // 123 is greater than 12, yet neither line counts, because a major number of three digits is
    // not accepted.
    QTest::newRow("three-digit major ignored") << QByteArray("123.0.0.0\n123.0.0.0\n") << true << false << false << "" << "";
    QTest::newRow("CR LF and blanks") << QByteArray("  12.3.0.5 \r\n\t13.0.0.0\r\n") << true << true << true << "12.3.0.5" << "13.0.0.0";
    QTest::newRow("blank line 1") << QByteArray("   \n12.4.0.0\n") << true << true << false << "" << "12.4.0.0";
    QTest::newRow("third line ignored") << QByteArray("1.0.0.0\n2.0.0.0\n13.0.0.0\n") << true << false << false << "" << "";
    // Four bytes are the least that counts as readable. "13." has three and is refused, while
    // "13.0" in the next row is enough to find major 13 without the missing parts.
    QTest::newRow("3 bytes missing") << QByteArray("13.") << false << false << false << "" << "";
    QTest::newRow("4 bytes read") << QByteArray("13.0") << true << false << true << "13.0" << "";
    QTest::newRow("letters read as 0") << QByteArray("12.x.9.9\n1a.9.9.9\n") << true << false << false << "" << "";
    QTest::newRow("empty") << QByteArray() << false << false << false << "" << "";
}

void TestUpdateCheck::versionFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readable);
    QFETCH(bool, minor);
    QFETCH(bool, major);
    QFETCH(QString, latestUpdate);
    QFETCH(QString, latestMajor);
    // Works on bytes and a version string alone, so these rows need neither the server nor the
    // settings store.
    const update::VersionFileVerdict verdict = update::EvaluateVersionFile(file, QStringLiteral("12.3.0.2"));
    QCOMPARE(verdict.readable, readable);
    QCOMPARE(verdict.minorUpdateFound, minor);
    QCOMPARE(verdict.majorReleaseFound, major);
    QCOMPARE(verdict.latestUpdateVersion, latestUpdate);
    QCOMPARE(verdict.latestMajorVersion, latestMajor);
}

void TestUpdateCheck::outcome_data()
{
    QTest::addColumn<UpdateProgram>("program");
    QTest::addColumn<QString>("base");      // "@": the server's address; null: none set
    QTest::addColumn<QByteArray>("file");   // served as the version file; null: none
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("network");
    QTest::addColumn<CheckOutcome>("outcome");
    QTest::addColumn<QString>("message");   // what a user's check is told; "" none

    const QByteArray newer("12.3.0.5\n");
    const QByteArray same("12.3.0.2\n");
    // A null string, distinct from "": Host() then stores no address at all.
    const QString none = QString();
    const QString nothing = update::QCheckUpdate::NothingNewerText();
    const QString unreachable = update::QCheckUpdate::UnreachableText();
    // Nothing is expected to listen on port 1, so the connection is refused at once instead of
    // running into the timeout.
    const QString closedPort = QStringLiteral("https://127.0.0.1:1/");
    QTest::newRow("main, newer") << UpdateProgram::Salvorix << "@" << newer << true << true << CheckOutcome::UpdateFound << "";
    QTest::newRow("photo edition, newer") << UpdateProgram::Lumarine << "@" << newer << true << true << CheckOutcome::UpdateFound << "";
    QTest::newRow("Mendolith, newer") << UpdateProgram::Mendolith << "@" << newer << true << true << CheckOutcome::UpdateFound << "";
    QTest::newRow("Spindlewarde, newer") << UpdateProgram::Spindlewarde << "@" << newer << true << true << CheckOutcome::UpdateFound << "";
    QTest::newRow("main, nothing newer: silent") << UpdateProgram::Salvorix << "@" << same << true << true << CheckOutcome::NothingNewer << "";
    QTest::newRow("Mendolith, nothing newer") << UpdateProgram::Mendolith << "@" << same << true << true << CheckOutcome::NothingNewer << nothing;
    // versionFile() shows that three bytes are unreadable, yet a file that did arrive counts as
    // nothing newer here, not as a failed check.
    QTest::newRow("Kinoveld, 3 bytes") << UpdateProgram::Kinoveld << "@" << QByteArray("1.2") << true << true << CheckOutcome::NothingNewer << nothing;
    QTest::newRow("Spindlewarde, nothing newer") << UpdateProgram::Spindlewarde << "@" << same << true << true << CheckOutcome::NothingNewer << nothing;
    QTest::newRow("main, 404: silent") << UpdateProgram::Salvorix << "@" << QByteArray() << true << true << CheckOutcome::Failed << "";
    QTest::newRow("Kinoveld, 404") << UpdateProgram::Kinoveld << "@" << QByteArray() << true << true << CheckOutcome::Failed << unreachable;
    QTest::newRow("Mendolith, closed port") << UpdateProgram::Mendolith << closedPort << newer << true << true << CheckOutcome::Failed << unreachable;
    QTest::newRow("main, closed port: silent") << UpdateProgram::Salvorix << closedPort << newer << true << true << CheckOutcome::Failed << "";
    QTest::newRow("Spindlewarde, http base") << UpdateProgram::Spindlewarde << QStringLiteral("http://127.0.0.1:%1/").arg(1) << newer << true << true << CheckOutcome::Failed << unreachable;
    QTest::newRow("Mendolith, untrusted certificate") << UpdateProgram::Mendolith << "@" << newer << false << true << CheckOutcome::Failed << unreachable;
    // This row and the next differ only in the redirect's target: the same newer file is refused
    // when the way leads through http and found when it stays on https.
    QTest::newRow("Kinoveld, redirect to http") << UpdateProgram::Kinoveld << "@to-http/" << newer << true << true << CheckOutcome::Failed << unreachable;
    QTest::newRow("Kinoveld, redirect to https") << UpdateProgram::Kinoveld << "@to-https/" << newer << true << true << CheckOutcome::UpdateFound << "";
    // Nine bytes of version line plus 65536 newlines make 65545, just over the limit. The first
    // line alone would announce an update, so the failure comes from the size.
    QTest::newRow("Mendolith, over 64 KiB") << UpdateProgram::Mendolith << "@" << QByteArray("12.3.0.5\n").append(QByteArray(64 * 1024, '\n')) << true << true << CheckOutcome::Failed << unreachable;
    QTest::newRow("Mendolith, no address") << UpdateProgram::Mendolith << none << newer << true << true << CheckOutcome::Failed << unreachable;
    QTest::newRow("main, no address: silent") << UpdateProgram::Salvorix << none << newer << true << true << CheckOutcome::Failed << "";
    QTest::newRow("Kinoveld, network down") << UpdateProgram::Kinoveld << "@" << newer << true << false << CheckOutcome::Failed << unreachable;
}

void TestUpdateCheck::outcome()
{
    QFETCH(UpdateProgram, program);
    QFETCH(QString, base);
    QFETCH(QByteArray, file);
    QFETCH(bool, trusted);
    QFETCH(bool, network);
    QFETCH(CheckOutcome, outcome);
    QFETCH(QString, message);
    // An empty file column writes nothing, and the server then answers 404.
    if (!file.isEmpty()) {
        QFile served(m_server->Folder() + QLatin1Char('/') + update::VersionFileName(program));
        QVERIFY(served.open(QIODevice::WriteOnly) && served.write(file) == file.size());
    }
    // Each row runs twice, as an automatic check and as one the user asked for; the outcome must
    // be the same and only the message may differ.
    for (const bool askedByUser : {false, true}) {
        // init() runs once per row, not once per pass, so the second pass has to clear what the
        // first recorded.
        m_messages.clear();
        m_ended = 0;
        update::UpdateHost host = Host(program, base, askedByUser);
        if (!trusted)
            host.extraCaCertificatesFile.clear();
        if (!network)
            host.networkUp = [] { return false; };
        QWidget window;
        auto *checker = new update::QCheckUpdate(host, &window);
        QVERIFY(!checker->isVisible());
        // The check runs on the event loop, which this macro keeps turning for up to 20 seconds
        // until the outcome leaves Running.
        QTRY_VERIFY_WITH_TIMEOUT(checker->Outcome() != CheckOutcome::Running, 20000);
        QCOMPARE(checker->Outcome(), outcome);
        if (outcome == CheckOutcome::UpdateFound) {
            QVERIFY(checker->Notice() && checker->Notice()->isVisible());
            QVERIFY(m_messages.isEmpty());
            // With a notice on screen the check has not ended yet; checkEnded comes when the user
            // closes the notice, as noticeTextAndKeys() shows for Cancel.
            QCOMPARE(m_ended, 0);
            QVERIFY(update::LastCheckResult().NoticeShown);
            continue;
        }
        QVERIFY(!checker->Notice());
        QCOMPARE(m_ended, 1);
        // Only a user's check of the other programs is answered.
        QCOMPARE(m_messages, askedByUser && !message.isEmpty() ? QStringList{message} : QStringList{});
        if (outcome == CheckOutcome::Failed)
            QVERIFY(!checker->FailureReason().isEmpty());
    }
}

void TestUpdateCheck::serverThatNeverAnswers()
{
    // Takes the connection and never says a word.
    QTcpServer silent;
    // No port is given, so the system picks a free one, read back through serverPort().
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
    update::UpdateHost host =
        Host(UpdateProgram::Mendolith, QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()), true);
    // Far below the 20 seconds waited further down, so the checker's own limit ends the check and
    // not the test's.
    host.checkTimeoutMs = 500;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    // The ticks need a running event loop; a check that blocked this thread while waiting would
    // leave the count at 0.
    ticker.start(10);
    QWidget window;
    auto *checker = new update::QCheckUpdate(host, &window);
    // The constructor returned before any answer: the GUI thread goes on.
    QCOMPARE(checker->Outcome(), CheckOutcome::Running);
    QTRY_VERIFY_WITH_TIMEOUT(checker->Outcome() != CheckOutcome::Running, 20000);
    QCOMPARE(checker->Outcome(), CheckOutcome::Failed);
    // Tells a timeout from the other failures, which give the same outcome and the same message to
    // the user.
    QVERIFY2(checker->FailureReason().contains(QStringLiteral("in time")), qPrintable(checker->FailureReason()));
    QVERIFY(ticks > 0);
    // Proves that the connection was really made, so the wait was for an answer and not for a
    // refused port.
    QVERIFY(!held.isEmpty());
    QCOMPARE(m_messages, QStringList{update::QCheckUpdate::UnreachableText()});
}

void TestUpdateCheck::noticeTextAndKeys_data()
{
    QTest::addColumn<bool>("minor");
    QTest::addColumn<bool>("major");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("update"); // Update pressed, else Cancel
    QTest::newRow("minor") << true << false << "A new minor update 12.3.0.5 is available. Click Update to proceed further." << "EN" << false;
    QTest::newRow("major, Update") << false << true << "A new major release 13.0.0.0 is available. Click Update to proceed further." << "EN" << true;
    QTest::newRow("both: minor wins, Italian") << true << true << "A new minor update 12.3.0.5 is available. Click Update to proceed further." << "IT" << false;
}

void TestUpdateCheck::noticeTextAndKeys()
{
    QFETCH(bool, minor);
    QFETCH(bool, major);
    QFETCH(QString, text);
    QFETCH(QString, language);
    QFETCH(bool, update);
    // Fills the shared result by hand in place of a real check. This must come before the notice
    // is built, since the notice takes its flags and versions from there.
    update::UpdateCheckResult &result = update::LastCheckResult();
    result.MinorUpdateFound = minor;
    result.MajorReleaseFound = major;
    result.LatestUpdateVersion = QStringLiteral("12.3.0.5");
    result.LatestMajorVersion = QStringLiteral("13.0.0.0");
    update::UpdateHost host = Host(UpdateProgram::Salvorix, QStringLiteral("@"), false);
    // Host() has stored the address under "EN/" only. The Italian row presses Cancel, so it gets
    // by without an address for its own language.
    host.languageCode = language;
    if (language == QLatin1String("IT")) {
        // The main program's Dark looks, its sheet as the theme keeps it.
        host.looks.background = QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #3A3A3A, stop:1 #3A3A3A);}");
        host.looks.border = QStringLiteral("border:1px solid #505050;");
        host.looks.textColour = Qt::white;
    }
    QWidget window;
    auto *notice = new update::QShowUpdate(host, &window);
    notice->show();
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QCOMPARE(notice->textEdit->toPlainText(), text);
    QCOMPARE(notice->label->palette().color(QPalette::WindowText), host.looks.textColour);
    // The background string given above already ends in a closing brace; the frame's sheet must
    // not gain a second one right after it.
    QVERIFY(!notice->m_pBackgroundFrame->styleSheet().contains(QStringLiteral("}}")));
    if (!update) {
        // A language change translates the buttons and the title, not the message.
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Installing a translator reaches the widgets as a LanguageChange event, so the new text
        // is waited for. The fake translation is the context, a bar and the source text, which
        // also proves the context used.
        QTRY_COMPARE(notice->UpdateButton->text(), QStringLiteral("update::QShowUpdate|Update"));
        QCOMPARE(notice->TitleText()->text(), QStringLiteral("update::QShowUpdate|Update"));
        QCOMPARE(notice->textEdit->toPlainText(), text);
        QCoreApplication::removeTranslator(&translator);
        QTRY_COMPARE(notice->CancelButton->text(), QStringLiteral("Cancel"));
    }
    // The Italian button is 50 pixels wider and grows to the left: 216 + 153 and 266 + 103 both
    // end at 369, so its right edge stays put.
    QCOMPARE(notice->UpdateButton->geometry(), language == QLatin1String("IT") ? QRect(216, 340, 153, 20) : QRect(266, 340, 103, 20));
    // None of the usual dialog keys may close the notice or, as the check after the loop shows,
    // start a download; only the buttons do.
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(notice, Qt::Key(key));
        QVERIFY(notice->isVisible());
    }
    QVERIFY(!notice->Download());
    if (!update) {
        QTest::mouseClick(notice->CancelButton, Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        QVERIFY(!notice->Download());
        // Cancel ends the whole check, and without a message.
        QCOMPARE(m_ended, 1);
        return;
    }
    // The download dialog takes over; the server has no installer.
    QTest::mouseClick(notice->UpdateButton, Qt::LeftButton);
    QVERIFY(!notice->isVisible());
    // The notice is hidden but must stay alive, because it is the parent of the download dialog
    // and would take it along when deleted.
    QVERIFY(notice->Download() && notice->Download()->parent() == notice);
    QTRY_COMPARE_WITH_TIMEOUT(m_ended, 1, 20000);
    // The main program's checks fail silently, but a download the user started is answered, even
    // though this host has askedByUser false.
    QCOMPARE(m_messages, QStringList{update::QDownloadApp::PartialText()});
    QVERIFY(!notice->Download()->isVisible());
}

// Supplies main() with the application object the widgets need. The class is declared in this
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
