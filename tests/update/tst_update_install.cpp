// The installer's download and start against a local HTTPS server: a key
// pair of the test's own (openssl genpkey), signatures by openssl pkeyutl
// and checked by it as the oracle, then Crypto++'s verdict on the same
// files, the built-in key refusing them all; the whole download through
// the dialog: a signed installer handed to the desktop and the program
// ended, a flipped byte, a zero signature, none at all, one byte short,
// exactly the minimum, a desktop without a package installer, the private
// folder and its stale files, the progress text.
#include "update/InstallerDownload.h"
#include "update/InstallerSignature.h"

#include "BootMediaFixtures.h"
#include "FakeDesktop.h"
#include "FakePlatform.h"

#include "platform/Platform.h"

#include <QProgressBar>
#include <QtTest>

using update::SignatureVerdict;
using update::UpdateProgram;

// QTest carries column values through Qt's meta-type system, so addColumn and QFETCH need these
// enums declared here, at global scope and ahead of the tests.
Q_DECLARE_METATYPE(update::SignatureVerdict)
Q_DECLARE_METATYPE(update::UpdateProgram)

namespace {

// download() both seeds the settings under this path and hands it to the dialog as productKeyPath;
// the two must agree or the dialog would not find the seeded values.
const QString kKeyPath = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Vorlith\\Install Test");
constexpr qint64 kMinimum = 200000;

// The code starts at -1, so a run that leaves it unset does not pass for success with callers that
// compare with 0.
int Run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    int code = -1;
    QString error;
    const QString text = RunProgram(program, arguments, &code, &error);
    if (output)
        *output = text + error;
    return code;
}

// WriteOnly truncates, so writing 63 bytes over a 64-byte signature leaves exactly 63. A partial
// write counts as failure.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so callers that must tell the two apart check the
// size as well.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QTest runs initTestCase once, then init before each data row. The key pair and the server are
// shared by the rows, while files and settings are set up again for each one, so a row must not
// rely on what an earlier row left.
class TestUpdateInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void signature_data();
    void signature();
    void download_data();
    void download();
    void progressText();

private:
    // Signs `file` into `file`.sig with the test's key.
    bool Sign(const QString &file);
    // What openssl says of the signature.
    bool OracleAccepts(const QString &file, const QString &signature);
    QTemporaryDir m_dir;
    QTemporaryDir m_cache;
    QString m_privateKey;
    QString m_publicPem;
    QByteArray m_publicKey;
    std::unique_ptr<bootmedia::HttpsServer> m_server;
    fakes::MemorySettingsProvider m_settings;
    // Holds a pointer to m_settings and is declared after it, so it is destroyed first and does
    // not outlive the provider.
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
};

void TestUpdateInstall::initTestCase()
{
    // Set before a test asks for the download folder, so that a cache path resolved through this
    // variable falls in a temporary folder and not in the user's own cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    m_privateKey = m_dir.filePath(QStringLiteral("test-release.pem"));
    m_publicPem = m_dir.filePath(QStringLiteral("test-release.pub"));
    const QString der = m_dir.filePath(QStringLiteral("test-release.der"));
    QString output;
    QVERIFY2(Run(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                                             QStringLiteral("-out"), m_privateKey}, &output) == 0, qPrintable(output));
    QVERIFY2(Run(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), m_privateKey, QStringLiteral("-pubout"),
                                             QStringLiteral("-out"), m_publicPem}, &output) == 0, qPrintable(output));
    QVERIFY2(Run(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), m_privateKey, QStringLiteral("-pubout"),
                                             QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), der}, &output) == 0,
             qPrintable(output));
    const QByteArray spki = ReadFile(der);
    // An Ed25519 public key in DER form is a 12-byte header followed by the 32 raw key bytes. The
    // size check guards the cut below: 44 - 12 = 32.
    QCOMPARE(spki.size(), 44);
    m_publicKey = spki.right(32);
    m_server = std::make_unique<bootmedia::HttpsServer>();
    QVERIFY2(m_server->Port() > 0, "the local https server did not start");
    m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
}

void TestUpdateInstall::init()
{
    m_settings.stores.clear();
}

// Writes the signature next to the file, replacing an earlier one, and has openssl verify it at
// once. A signing problem therefore fails here and is not mistaken later for a verdict of the code
// under test. Callers damage files after this call, not before.
bool TestUpdateInstall::Sign(const QString &file)
{
    QString output;
    const bool signedOk = Run(QStringLiteral("openssl"), {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
                                                          QStringLiteral("-inkey"), m_privateKey, QStringLiteral("-in"), file,
                                                          QStringLiteral("-out"), file + QStringLiteral(".sig")}, &output) == 0;
    if (!signedOk)
        qWarning("%s", qPrintable(output));
    return signedOk && OracleAccepts(file, file + QStringLiteral(".sig"));
}

// Any exit code other than 0 counts as a refusal, including a missing file or an openssl that
// cannot run.
bool TestUpdateInstall::OracleAccepts(const QString &file, const QString &signature)
{
    return Run(QStringLiteral("openssl"), {QStringLiteral("pkeyutl"), QStringLiteral("-verify"), QStringLiteral("-pubin"),
                                           QStringLiteral("-inkey"), m_publicPem, QStringLiteral("-rawin"), QStringLiteral("-in"),
                                           file, QStringLiteral("-sigfile"), signature}) == 0;
}

void TestUpdateInstall::signature_data()
{
    // An empty string leaves the files intact. The others must match the literals in signature()
    // exactly: an unknown word would damage nothing and raise no error of its own.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<SignatureVerdict>("verdict");
    QTest::newRow("signed") << "" << SignatureVerdict::Valid;
    QTest::newRow("flipped byte in the file") << "flip file" << SignatureVerdict::Invalid;
    QTest::newRow("flipped byte in the signature") << "flip signature" << SignatureVerdict::Invalid;
    QTest::newRow("zero signature") << "zero" << SignatureVerdict::Invalid;
    QTest::newRow("63 bytes") << "short" << SignatureVerdict::Invalid;
    QTest::newRow("no signature") << "none" << SignatureVerdict::Missing;
    QTest::newRow("built-in key") << "release key" << SignatureVerdict::Invalid;
}

void TestUpdateInstall::signature()
{
    QFETCH(QString, damage);
    QFETCH(SignatureVerdict, verdict);
    const QString file = m_dir.filePath(QStringLiteral("package.deb"));
    const QString signature = file + QStringLiteral(".sig");
    QByteArray bytes(70001, '\0');
    // The second term shifts each block of 256 bytes by one: byte 0 is 0, byte 256 is 1792 + 1,
    // which is 1 modulo 256. With i * 7 alone the blocks would all be alike.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    QVERIFY(WriteFile(file, bytes));
    QVERIFY(Sign(file));
    QCOMPARE(ReadFile(signature).size(), 64);
    QByteArray key = m_publicKey;
    if (damage == QLatin1String("flip file")) {
        bytes[40000] = char(bytes[40000] ^ 0x01);
        QVERIFY(WriteFile(file, bytes));
    } else if (damage == QLatin1String("flip signature")) {
        QByteArray sig = ReadFile(signature);
        sig[10] = char(sig[10] ^ 0x80);
        QVERIFY(WriteFile(signature, sig));
    } else if (damage == QLatin1String("zero")) {
        // Keeps the proper length of 64, so the refusal has to come from the signature's content;
        // the 63-byte case covers the length.
        QVERIFY(WriteFile(signature, QByteArray(64, '\0')));
    } else if (damage == QLatin1String("short")) {
        QVERIFY(WriteFile(signature, ReadFile(signature).left(63)));
    } else if (damage == QLatin1String("none")) {
        QVERIFY(QFile::remove(signature));
    } else if (damage == QLatin1String("release key")) {
        key = update::ReleasePublicKey();
        // With a key of the right size, the Invalid verdict comes from a key that does not match
        // and not from a malformed one.
        QCOMPARE(key.size(), 32);
    }
    // Two cases have no comparable oracle answer: without a signature there is nothing to verify,
    // and openssl checks with the test's public key, so it would accept the file that the built-in
    // key refuses.
    if (damage != QLatin1String("none") && damage != QLatin1String("release key"))
        QCOMPARE(OracleAccepts(file, signature), verdict == SignatureVerdict::Valid);
    QCOMPARE(update::VerifyInstallerSignature(file, signature, key), verdict);
}

void TestUpdateInstall::download_data()
{
    QTest::addColumn<UpdateProgram>("program");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("desktopTakesIt");
    QTest::addColumn<QString>("message"); // "" : the installer was handed over and the program ended
    // The expected texts come from the dialog's own functions, so a change of wording there does
    // not break the rows.
    const QString partial = update::QDownloadApp::PartialText();
    const QString unverified = update::QDownloadApp::UnverifiedText();
    QTest::newRow("signed, above the minimum") << UpdateProgram::Salvorix << kMinimum + 4321 << "" << true << "";
    QTest::newRow("signed, exactly the minimum") << UpdateProgram::Lumarine << kMinimum << "" << true << "";
    // The bound is inclusive: 200000 bytes pass in the row above, while 199999 are reported as
    // partial although the signature is good.
    QTest::newRow("one byte short") << UpdateProgram::Salvorix << kMinimum - 1 << "" << true << partial;
    QTest::newRow("flipped byte") << UpdateProgram::Salvorix << kMinimum << "flip" << true << unverified;
    QTest::newRow("zero signature") << UpdateProgram::Kinoveld << kMinimum << "zero" << true << unverified;
    QTest::newRow("no signature") << UpdateProgram::Spindlewarde << kMinimum << "none" << true << unverified;
    // Size 0 makes download() serve and sign nothing, so the request finds no file.
    QTest::newRow("no installer on the server") << UpdateProgram::Salvorix << qint64(0) << "" << true << partial;
    QTest::newRow("Mendolith keeps its own name") << UpdateProgram::Mendolith << kMinimum << "" << true << "";
    QTest::newRow("no package installer") << UpdateProgram::Salvorix << kMinimum << "" << false << "could not be started";
}

void TestUpdateInstall::download()
{
    QFETCH(UpdateProgram, program);
    QFETCH(qint64, size);
    QFETCH(QString, damage);
    QFETCH(bool, desktopTakesIt);
    QFETCH(QString, message);
    // Clears what the previous row served; otherwise the row without an installer could still find
    // one. The folder has to exist again before Serve writes to it.
    QDir(m_server->Folder()).removeRecursively();
    QVERIFY(QDir().mkpath(m_server->Folder()));
    const QString served = m_server->Folder() + QLatin1Char('/') + update::InstallerFileName(program);
    if (size > 0) {
        QVERIFY(m_server->Serve(update::InstallerFileName(program), size));
        QVERIFY(Sign(served));
    }
    const QString servedSignature = served + QStringLiteral(".sig");
    if (damage == QLatin1String("flip")) {
        QByteArray bytes = ReadFile(served);
        // Flips one bit in the middle, byte 100000 for a size of 200000. The length stays the
        // same, so the file passes the minimum and fails on its signature.
        bytes[int(size / 2)] = char(bytes[int(size / 2)] ^ 0x04);
        QVERIFY(WriteFile(served, bytes));
    } else if (damage == QLatin1String("zero")) {
        QVERIFY(WriteFile(servedSignature, QByteArray(64, '\0')));
    } else if (damage == QLatin1String("none")) {
        QVERIFY(QFile::remove(servedSignature));
    }
    // A leftover of an earlier attempt.
    const QString folder = update::QDownloadApp::DownloadFolder();
    // Must be in place before the dialog is constructed, since the constructor is expected to
    // clear it.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/old")));
    QVERIFY(WriteFile(folder + QStringLiteral("/old/stale.deb"), "stale"));

    const platform::SettingsLocation location = platform::SettingsLocationForRegistryPath(kKeyPath);
    // The key has the form organisation|application. init() emptied the stores, so operator[]
    // creates a fresh map here, and the inserts below go straight into it through the reference.
    QVariantMap &store = m_settings.stores[location.organisation + QLatin1Char('|') + location.application];
    // Spindlewarde's link is stored under a different name from the other programs' link. The EN
    // prefix goes with the languageCode given to the host.
    store.insert(program == UpdateProgram::Spindlewarde ? QStringLiteral("EN/dmUpdateNewLink") : QStringLiteral("EN/UpdateNewLink"),
                 QStringLiteral("https://127.0.0.1:%1/").arg(m_server->Port()));
    store.insert(QStringLiteral("AverageUpdateSize"), QString::number(kMinimum));

    fakes::RecordingLinkOpener desktop;
    desktop.accepts = desktopTakesIt;
    platform::ScopedLinks links(&desktop);
    QStringList messages;
    int quits = 0;
    int ended = 0;
    update::UpdateHost host;
    host.program = program;
    host.productKeyPath = kKeyPath;
    host.languageCode = QStringLiteral("EN");
    host.showMessage = [&](const QString &title, const QString &text) { messages << title + QLatin1Char('|') + text; };
    host.quit = [&] { ++quits; };
    host.checkEnded = [&] { ++ended; };
    host.extraCaCertificatesFile = m_server->CaFile();
    // Replaces the built-in key, which would refuse what Sign() produced.
    host.publicKey = m_publicKey;

    // Declared after the counters, the messages and the desktop that the callbacks and the dialog
    // use, so it is destroyed before them and takes its child dialog along.
    QWidget window;
    auto *dialog = new update::QDownloadApp(host, &window);
    QCOMPARE(dialog->MinimumSize(), quint64(kMinimum));
    // The mask covers owner, user, group and other bits. Owner and user give 0x7700, so a single
    // group or other permission makes the comparison fail.
    QCOMPARE(QFileInfo(folder).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                           | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/old")));
    dialog->show();
    // Keeps the event loop running until either callback arrives, so success and failure both end
    // the wait.
    QTRY_VERIFY_WITH_TIMEOUT(quits + ended > 0, 30000);
    // The worker may still be finishing when the callback comes; the file checks below need it to
    // have stopped.
    QVERIFY(dialog->Worker().wait(30000));
    // The bar runs to the configured minimum, not to the real size: for the 204321-byte installer
    // it is still 200000.
    QCOMPARE(dialog->ExeDownLoadProgressBar->maximum(), int(kMinimum));

    const QString stored = folder + QLatin1Char('/') + update::StoredInstallerName(program);
    if (message.isEmpty()) {
        QCOMPARE(quits, 1);
        QVERIFY(messages.isEmpty());
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(stored)});
        QCOMPARE(ReadFile(stored), ReadFile(served));
        return;
    }
    QCOMPARE(quits, 0);
    QCOMPARE(ended, 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
    // The signature was accepted here and just the start failed, so the file is kept and the
    // message names its path. The refusals below leave nothing behind.
    if (!desktopTakesIt) {
        // The verified file stays for the user to start by hand.
        QVERIFY(messages.first().contains(stored));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(stored)});
        QVERIFY(QFileInfo::exists(stored));
        return;
    }
    // The showMessage callback above joins title and text with a bar, so this checks the title.
    QVERIFY(messages.first().startsWith(QStringLiteral("Update failed|")));
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(!QFileInfo::exists(stored));
    QVERIFY(!QFileInfo::exists(stored + QStringLiteral(".sig")));
}

void TestUpdateInstall::progressText()
{
    QCOMPARE(update::QDownloadApp::ProgressText(0, 0), QStringLiteral("Time Elapsed: 0 sec (0.00 MB copied) "));
    // Seconds are cut, not rounded: 61999 ms gives 61. The 1572864 bytes divided by 1048576 give
    // 1.50. The trailing space belongs to the text.
    QCOMPARE(update::QDownloadApp::ProgressText(61999, 3 * 1048576 / 2), QStringLiteral("Time Elapsed: 61 sec (1.50 MB copied) "));
}

QTEST_MAIN(TestUpdateInstall)
#include "tst_update_install.moc"
