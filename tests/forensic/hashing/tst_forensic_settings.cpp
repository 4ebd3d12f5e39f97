// The forensic settings page on real INI stores: the first start, what a
// later load makes of edited stores, "Apply" and its messages, the hashing
// and export options, the tag names, the sections, the raise of the floating
// panels, a language change, and the page in the three themes.
#include "ForensicTestSupport.h"

#include "ContextTranslator.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "fs/common/FoundFileHashing.h"
#include "model/FoundEntry.h"
#include "forensic/ForensicHashSettingsWdgt.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// Gives the expected codes the element type of gApp.HashAlgorithmList, since QCOMPARE needs the
// same type on both sides. QList equality also compares order, so Codes({9, 10}) does not match a
// list holding 10, 9.
QList<quint8> Codes(std::initializer_list<int> codes)
{
    QList<quint8> list;
    for (int c : codes)
        list << quint8(c);
    return list;
}

// Finds a box by its object name, so "MD4" looks up "MD4CheckBox". findChild() gives null for a
// name the page does not have and the callers use the result at once, so a key must be spelled as
// in the page, for example "SHA3_256".
QCheckBox *Box(ForensicHashSettingsWdgt &page, const QString &key)
{
    return page.findChild<QCheckBox *>(key + QStringLiteral("CheckBox"));
}

// Unticks every algorithm and ticks `keys`, as the user clicks.
void Tick(ForensicHashSettingsWdgt &page, const QStringList &keys)
{
    // A click toggles, so boxes already unticked are passed over, or they would end up ticked. The
    // click goes near the left edge because a check box reacts over its indicator and text only,
    // and the default click point, the centre, can lie to the right of a short text.
    for (QCheckBox *box : page.AlgorithmBoxes)
        if (box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    // Keys are clicked in the order given, which lets a test show that the order of clicks does
    // not decide the order of the codes. A key listed twice would be unticked again.
    for (const QString &key : keys)
        QTest::mouseClick(Box(page, key), Qt::LeftButton, {}, QPoint(8, 10));
}

// Clicks 8 pixels from the left at half height, which hits the indicator of a check box or radio
// button as well as the face of a push button.
void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }

// Runs an outside program as an independent oracle and returns its trimmed standard output. A
// program that does not start, runs longer than 60 seconds or exits with a code other than 0 gives
// an empty string, so callers must test for that before they compare digests.
QString FileDigestByTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    // Error text of the tool goes to the test's own error output, so it shows in the log and
    // cannot mix with the digest read from standard output.
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    // A tool that reads its standard input sees the end of it at once instead of waiting until the
    // time limit.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QString();
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

} // namespace

// Qt Test runs init() before every test and every data row, so each starts with cleared stores. A
// page loads the store while it is constructed, so a test that needs other stored values must
// write them before it calls NewPage().
class TstForensicSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstStartDefaults();
    void productsKeepTheirOwnSets();
    void loadNormalisesStoredValues_data();
    void loadNormalisesStoredValues();
    void applyAcceptsExactlyTwo_data();
    void applyAcceptsExactlyTwo();
    void tickAndUntickHidesApply();
    void appliedCodesHashAsTheOraclesDo_data();
    void appliedCodesHashAsTheOraclesDo();
    void hashingOptionsExcludeEachOther();
    void scanKeepsTheChoiceItStartedWith();
    void exportLocation();
    void tagNames_data();
    void tagNames();
    void tagReset();
    void sections();
    void pressesRaiseFloatingPanels();
    void languageChangeKeepsStoredTags();
    void themes();

private:
    std::unique_ptr<ForensicTestEnvironment> m_env;
    // Collects what the page tells the user. The tests read a line as fields joined by '|', title
    // first and heading second, and compare those two.
    ToldMessages m_told;
    // Gives a page whose messages and folder question are answered by the test, so no modal dialog
    // stops the run. Both hooks are set after the constructor has already loaded the settings. The
    // folder hook returns an empty string, which stands for a cancelled chooser, until a test
    // replaces it. Lines told to an earlier page are dropped first, so the counts of messages
    // start at 0.
    std::unique_ptr<ForensicHashSettingsWdgt> NewPage()
    {
        m_told.lines.clear();
        auto page = std::make_unique<ForensicHashSettingsWdgt>();
        page->m_tell = m_told.Teller();
        page->m_askFolder = [](QWidget *) { return QString(); };
        return page;
    }
};

void TstForensicSettings::initTestCase() { m_env = std::make_unique<ForensicTestEnvironment>(); }

// gApp outlives the single test, so whatever one test leaves there reaches the next unless it is
// put back here: productsKeepTheirOwnSets() ends with the photo product and themes() with its last
// theme.
void TstForensicSettings::init()
{
    m_env->ClearStores();
    m_env->UseProduct(ProductDataRecovery);
    gApp.Theme = ThemeDark;
    gApp.ScanHashJob = HashJobChoice();
}

// With cleared stores, constructing the page must do three things that are checked side by side:
// write the defaults to the store, set the widgets and fill the gApp fields that the rest of the
// program reads.
void TstForensicSettings::firstStartDefaults()
{
    auto page = NewPage();
    const auto ini = m_env->UserIni(ProductDataRecovery);
    for (const auto &row : HashAlgorithmRows()) {
        const QString key = QLatin1String(row.settingsKey);
        QCOMPARE(ini->value(key).toInt(), (key == "MD5" || key == "SHA256") ? 1 : 0);
    }
    // The codes of MD5 and SHA-256, in the order of the algorithm table. The same pair is the
    // expected value wherever a later test has applied nothing else.
    QCOMPARE(gApp.HashAlgorithmList, Codes({2, 5}));
    QCOMPARE(ini->value("HashDuringSaving").toBool(), true);
    QCOMPARE(ini->value("HashDuringScanning").toBool(), false);
    QVERIFY(page->SavingHashCheckBox->isChecked() && page->SavingHashCheckBox->isEnabled());
    // Hashing while saving is on by default, and as long as it is on the scanning box must be both
    // unticked and disabled.
    QVERIFY(!page->ScanningProgressHashCheckBox->isChecked() && !page->ScanningProgressHashCheckBox->isEnabled());
    QVERIFY(!page->SystemFilesHashCheckBox->isChecked() && page->SystemFilesHashCheckBox->isEnabled());
    QCOMPARE(ini->value("IgnoreSystemFilesHash").toBool(), false);
    QCOMPARE(ini->value("SaveHashInHTML").toBool(), true);
    // The location is stored as text: "1" is the root folder and goes with DefaultRadioButton, "2"
    // is a custom folder, and "0" is written when the export is switched off.
    QCOMPARE(ini->value("SaveHashInHTMLLocValue").toString(), QString("1"));
    QCOMPARE(ini->value("SaveHashInLog").toBool(), false);
    QCOMPARE(ini->value("PreviewInForensicReport").toBool(), false);
    // This one value is kept in the product store, while the other options of the page are in the
    // user store.
    QCOMPARE(m_env->ProductIni()->value("EvidenceOnSaving").toBool(), true);
    // Keys count tags from 1 to 7, while TagLineEdits counts from 0, so Tag1Name belongs to
    // TagLineEdits[0].
    for (int tag = 1; tag <= 7; ++tag)
        QCOMPARE(ini->value(QStringLiteral("Tag%1Name").arg(tag)).toString(), QStringLiteral("Category %1").arg(tag));
    QCOMPARE(int(gApp.HashDuringSavingOn), 1);
    QCOMPARE(int(gApp.HashDuringScanningOn), 0);
    QCOMPARE(int(gApp.SaveHashInHtmlOn), 1);
    QVERIFY(page->DefaultRadioButton->isChecked() && page->PathLineEdit->isHidden());
    QVERIFY(page->SaveChangesButton->isHidden());
}

// Applies a pair for one product, switches to another and expects the defaults there. This shows
// that gApp.HashAlgorithmList is filled from the store of the current product and carries nothing
// over from the previous one.
void TstForensicSettings::productsKeepTheirOwnSets()
{
    {
        // The page of the first product ends with this block, so no page built for it is alive
        // when the product changes.
        auto data = NewPage();
        Tick(*data, {"SHA1", "SHA512"});
        Click(data->SaveChangesButton);
        QCOMPARE(gApp.HashAlgorithmList, Codes({3, 7}));
    }
    m_env->UseProduct(ProductPhotoRecovery);
    auto photo = NewPage();
    QCOMPARE(gApp.HashAlgorithmList, Codes({2, 5}));
    QCOMPARE(m_env->UserIni(ProductPhotoRecovery)->value("SHA1").toInt(), 0);
    // Read after the second page has loaded, so writing the defaults of one product must have left
    // the other store alone.
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("SHA1").toInt(), 1);
    QVERIFY(QFile::exists(m_env->IniPath(UserStoreLocation(ProductPhotoRecovery))));
    // Pins the file names under which the two products keep their settings. Under another name the
    // program would not find what users have stored and would start from the defaults.
    QVERIFY(m_env->IniPath(UserStoreLocation(ProductPhotoRecovery)).endsWith("Vorlith/PhotoZozozudiInfo.ini"));
    QVERIFY(m_env->IniPath(UserStoreLocation(ProductDataRecovery)).endsWith("Vorlith/DiroRavoreroZuzi.ini"));
}

void TstForensicSettings::loadNormalisesStoredValues_data()
{
    // Each row gives the values written before the page exists, then what must hold after the
    // load: the codes, the stored location, whether the custom folder is shown, and the text in
    // the third tag field.
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QList<quint8>>("codes");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("customShown");
    QTest::addColumn<QString>("tag3Shown");

    // Apply takes exactly two algorithms, but a load accepts three from the store. The codes
    // follow the order of the table, neither the order of the keys here nor that of the numbers:
    // 10 comes first, then 14 and then 13.
    QTest::newRow("three chosen, in flag order")
        << QVariantMap{{"Keccak_256", 1}, {"SHA3_256", 1}, {"Keccak_384", 1}} << Codes({10, 14, 13}) << "1" << false
        << "Category 3";
    // Only a stored 1 counts as chosen, so the 2 for MD4 and the text for SHA1 drop out and MD5
    // and SHA224 remain, codes 2 and 4. A location that is not a number falls back to "1".
    QTest::newRow("2 and text are not chosen")
        << QVariantMap{{"MD4", 2}, {"SHA1", "x"}, {"MD5", 1}, {"SHA224", 1}, {"SaveHashInHTMLLocValue", "x"}}
        << Codes({2, 4}) << "1" << false << "Category 3";
    // A stored "0" does not survive the load: it is written back as "1", and the custom folder
    // stays hidden.
    QTest::newRow("location 0 is the root folder")
        << QVariantMap{{"SHA256", 1}, {"SHA384", 1}, {"SaveHashInHTMLLocValue", "0"}} << Codes({5, 6}) << "1"
        << false << "Category 3";
    // The empty tag is shown as "Category 3" but stays empty in the store, so the expected shown
    // text and the stored text differ in this row.
    QTest::newRow("custom location, empty tag")
        << QVariantMap{{"SHA256", 1}, {"SHA384", 1}, {"SaveHashInHTML", true}, {"SaveHashInHTMLLocValue", "2"},
                       {"HTMLCustomLocPath", "/srv/out"},
                       {"Tag3Name", ""}}
        << Codes({5, 6}) << "2" << true << "Category 3";
}

void TstForensicSettings::loadNormalisesStoredValues()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QList<quint8>, codes);
    QFETCH(QString, location);
    QFETCH(bool, customShown);
    QFETCH(QString, tag3Shown);
    {
        // The edits are finished and this handle is out of scope before the page opens the same
        // store.
        auto ini = m_env->UserIni(ProductDataRecovery);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            ini->setValue(it.key(), it.value());
    }
    auto page = NewPage();
    QCOMPARE(gApp.HashAlgorithmList, codes);
    QCOMPARE(page->SaveChangesButton->isHidden(), true);
    int ticks = 0;
    for (QCheckBox *box : page->AlgorithmBoxes)
        ticks += box->isChecked();
    // The number of ticks must equal the number of codes, so for the row with three stored
    // algorithms three boxes are ticked.
    QCOMPARE(ticks, codes.size());
    const auto ini = m_env->UserIni(ProductDataRecovery);
    // Compared as text, so each flag must really have been written as "1" or "0". A missing key
    // would read as an empty string and fail, and so would the 2 stored for MD4.
    for (const auto &row : HashAlgorithmRows())
        QCOMPARE(ini->value(QLatin1String(row.settingsKey)).toString(), QString(codes.contains(row.code) ? "1" : "0"));
    QCOMPARE(ini->value("SaveHashInHTMLLocValue").toString(), location);
    QCOMPARE(!page->PathLineEdit->isHidden(), customShown);
    QCOMPARE(page->CustomRadioButton->isChecked(), customShown);
    if (customShown)
        QCOMPARE(page->PathLineEdit->text(), stored.value("HTMLCustomLocPath").toString());
    QCOMPARE(page->TagLineEdits[2]->text(), tag3Shown);
    // A stored tag comes back unchanged, even when empty. The fallback "Category 3" covers the
    // rows that store no tag, where the load must have written the default.
    QCOMPARE(ini->value("Tag3Name").toString(), stored.value("Tag3Name", "Category 3").toString());

    // A key that vanished while the program runs gets its later value.
    {
        auto edit = m_env->UserIni(ProductDataRecovery);
        edit->remove("PreviewInForensicReport");
        edit->remove("HashDuringSaving");
    }
    // The second load of the same page fills gaps with other values than a first start does:
    // preview becomes true instead of false, and hashing while saving false instead of true. Code
    // that merges the two sets of defaults would break one of these tests.
    page->LoadSettings();
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("PreviewInForensicReport").toBool(), true);
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("HashDuringSaving").toBool(), false);
    // Follows from the value just filled in: with hashing while saving off, the scanning box is
    // free to be ticked.
    QVERIFY(page->ScanningProgressHashCheckBox->isEnabled());
}

// The expected codes of the three refused rows are the defaults 2 and 5, because a refused Apply
// must change neither gApp nor the store.
void TstForensicSettings::applyAcceptsExactlyTwo_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QList<quint8>>("codes");
    QTest::addColumn<QString>("heading");

    QTest::newRow("none") << QStringList{} << Codes({2, 5}) << "No algorithm selected.";
    QTest::newRow("one") << QStringList{"SHA1"} << Codes({2, 5}) << "One algorithm has been selected.";
    QTest::newRow("three") << QStringList{"SHA1", "SHA224", "SHA384"} << Codes({2, 5})
                           << "More than two algorithms selected.";
    // SHA3_256 is ticked first, yet 9 is expected before 10: the list is built by walking the
    // algorithm table, where SHA3_384 comes before SHA3_256.
    QTest::newRow("SHA3-256 and SHA3-384") << QStringList{"SHA3_256", "SHA3_384"} << Codes({9, 10})
                                           << "Hash algorithms marked.";
    QTest::newRow("Keccak-256 and Keccak-384") << QStringList{"Keccak_256", "Keccak_384"} << Codes({14, 13})
                                               << "Hash algorithms marked.";
    QTest::newRow("MD5 and MD4") << QStringList{"MD5", "MD4"} << Codes({1, 2}) << "Hash algorithms marked.";
}

void TstForensicSettings::applyAcceptsExactlyTwo()
{
    QFETCH(QStringList, ticked);
    QFETCH(QList<quint8>, codes);
    QFETCH(QString, heading);
    auto page = NewPage();
    Tick(*page, ticked);
    // Each row ends with ticks that differ from the applied pair, so the button shows even for a
    // number of algorithms that Apply will refuse.
    QVERIFY(!page->SaveChangesButton->isHidden());
    Click(page->SaveChangesButton);
    QCOMPARE(m_told.lines.size(), 1);
    // section('|', 0, 1) keeps title and heading and cuts off whatever text follows them.
    QCOMPARE(m_told.lines.first().section('|', 0, 1), "Hash Algorithm|" + heading);
    QCOMPARE(gApp.HashAlgorithmList, codes);
    const bool accepted = ticked.size() == 2;
    // After a success nothing is left to apply and the button hides. After a refusal it stays, so
    // the user can correct the ticks and press it again.
    QCOMPARE(page->SaveChangesButton->isHidden(), accepted);
    const auto ini = m_env->UserIni(ProductDataRecovery);
    // Reads the store in both directions: a flag is 1 exactly when its code is in the expected
    // list, so a leftover flag fails as much as a missing one.
    for (const auto &row : HashAlgorithmRows())
        QCOMPARE(ini->value(QLatin1String(row.settingsKey)).toInt() == 1, codes.contains(row.code));
    // Refused ticks stay until the page slides in again.
    int ticks = 0;
    for (QCheckBox *box : page->AlgorithmBoxes)
        ticks += box->isChecked();
    QCOMPARE(ticks, ticked.size());
    // Loading goes back to the stored pair, so two boxes are ticked in every row: the new pair
    // after a success, MD5 and SHA-256 after a refusal.
    page->LoadSettings();
    QVERIFY(page->SaveChangesButton->isHidden());
    ticks = 0;
    for (QCheckBox *box : page->AlgorithmBoxes)
        ticks += box->isChecked();
    QCOMPARE(ticks, 2);
}

// Apply depends on whether the ticks differ from the applied set, not on whether something was
// clicked: the second click on SHA1 restores MD5 and SHA-256, and the button hides again.
void TstForensicSettings::tickAndUntickHidesApply()
{
    auto page = NewPage();
    Click(Box(*page, "SHA1"));
    QVERIFY(!page->SaveChangesButton->isHidden() && page->SaveChangesButton->isEnabled());
    Click(Box(*page, "SHA1"));
    QVERIFY(page->SaveChangesButton->isHidden());
    // A change made by the page itself runs no slot.
    Box(*page, "MD4")->setChecked(true);
    // setChecked() emits toggled() but not clicked(). The button stays hidden although three boxes
    // are now ticked, so the page has to react to clicks alone, or its own filling of the boxes
    // could bring up Apply.
    QVERIFY(page->SaveChangesButton->isHidden());
}

// Each row pairs the two families with different lengths. SHA-3 and Keccak pad the message
// differently, so at the same length they give different digests, and a swap of lengths or of
// families shows up in the comparison.
void TstForensicSettings::appliedCodesHashAsTheOraclesDo_data()
{
    QTest::addColumn<QString>("sha3");
    QTest::addColumn<QString>("keccak");
    QTest::newRow("SHA3-256 and Keccak-384") << "SHA3_256" << "Keccak_384";
    QTest::newRow("SHA3-384 and Keccak-256") << "SHA3_384" << "Keccak_256";
}

void TstForensicSettings::appliedCodesHashAsTheOraclesDo()
{
    QFETCH(QString, sha3);
    QFETCH(QString, keccak);
    QTemporaryDir dir;
    const QString path = dir.filePath("evidence.bin");
    QByteArray content(3 * 1024 * 1024, Qt::Uninitialized);
    // Writes every byte of the buffer, which starts uninitialised. The shifted term grows by 1
    // every 512 bytes, so neighbouring blocks differ: byte 0 is 0, byte 1 is 131, and byte 512 is
    // 1 because 512 * 131 is a multiple of 256. The largest product is about 412 million and fits
    // an int.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 131 + (i >> 9)) & 0xFF);
    {
        // The file is closed at the end of this block, so all the content is on disk before the
        // tools open it by path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    auto page = NewPage();
    Tick(*page, {sha3, keccak});
    Click(page->SaveChangesButton);
    QCOMPARE(gApp.HashAlgorithmList.size(), 2);
    // Uses the codes exactly as Apply left them. The digests come in the order of the list, and
    // the SHA-3 entries stand before the Keccak entries in the table, so digests[0] is SHA-3 and
    // digests[1] is Keccak.
    FileHasher hasher(gApp.HashAlgorithmList);
    hasher.Add(content.constData(), size_t(content.size()));
    const auto digests = hasher.Finish();
    QCOMPARE(int(digests.size()), 2);

    // Cuts "SHA3_" off, so "SHA3_256" leaves "256" and the option becomes -sha3-256.
    const QString bits3 = sha3.mid(5);
    // With -r the tool prints the digest first, then a space and the file name, so the first field
    // is the digest alone.
    const QString openssl = FileDigestByTool("openssl", {"dgst", "-sha3-" + bits3, "-r", path}).section(' ', 0, 0);
    QVERIFY2(!openssl.isEmpty(), "openssl gave no digest");
    QCOMPARE(QString::fromLatin1(digests[0].hex).toLower(), openssl);
    QCOMPARE(HashDisplayName(digests[0].code), sha3);

    const QString bitsK = keccak.mid(7);
    // The script uses a Keccak module because the sha3 functions in Python's own hashlib apply the
    // SHA-3 padding and would give other digests.
    const QString script = QStringLiteral("import sys\nfrom Cryptodome.Hash import keccak\n"
                                          "h = keccak.new(digest_bits=%1)\nh.update(open(sys.argv[1], 'rb').read())\n"
                                          "print(h.hexdigest())\n")
                               .arg(bitsK);
    const QString python = FileDigestByTool("/usr/bin/python3", {"-c", script, path});
    // Reached only after the SHA-3 half has been compared, so a skip leaves out just the Keccak
    // comparison.
    if (python.isEmpty())
        QSKIP("python3-pycryptodome is not installed");
    QCOMPARE(QString::fromLatin1(digests[1].hex).toLower(), python);
    QCOMPARE(HashDisplayName(digests[1].code), keccak.toUpper());
}

// Walks through the three states of the two hashing options: saving on, both off, scanning on.
// Ignoring system files is possible only while one of the two is on.
void TstForensicSettings::hashingOptionsExcludeEachOther()
{
    auto page = NewPage();
    Click(page->SystemFilesHashCheckBox);
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("IgnoreSystemFilesHash").toBool(), true);
    QCOMPARE(int(gApp.IgnoreSystemFilesHashOn), 1);

    Click(page->SavingHashCheckBox); // off
    QVERIFY(!page->SavingHashCheckBox->isChecked());
    QVERIFY(page->ScanningProgressHashCheckBox->isEnabled() && !page->ScanningProgressHashCheckBox->isChecked());
    // With nothing left to hash, the option for system files is cleared as well as disabled, and
    // its flag in gApp must follow, though the user never clicked it.
    QVERIFY(!page->SystemFilesHashCheckBox->isEnabled() && !page->SystemFilesHashCheckBox->isChecked());
    QCOMPARE(int(gApp.IgnoreSystemFilesHashOn), 0);
    QCOMPARE(int(gApp.HashDuringSavingOn), 0);

    Click(page->ScanningProgressHashCheckBox); // on
    // The reverse of the first start: now scanning is on, so the saving box is the one that is
    // blocked.
    QVERIFY(!page->SavingHashCheckBox->isEnabled() && !page->SavingHashCheckBox->isChecked());
    QVERIFY(page->SystemFilesHashCheckBox->isEnabled());
    const auto ini = m_env->UserIni(ProductDataRecovery);
    QCOMPARE(ini->value("HashDuringScanning").toBool(), true);
    QCOMPARE(ini->value("HashDuringSaving").toBool(), false);
    QCOMPARE(int(gApp.HashDuringScanningOn), 1);
    // The next load sees the same.
    page->LoadSettings();
    QVERIFY(page->ScanningProgressHashCheckBox->isChecked() && !page->SavingHashCheckBox->isEnabled());
    QVERIFY(page->SystemFilesHashCheckBox->isEnabled());
}

// Changes the settings after BeginScanHashJob() and checks that a running scan goes on with the
// algorithms and the on/off state it began with, while gApp already holds the new ones.
void TstForensicSettings::scanKeepsTheChoiceItStartedWith()
{
    auto page = NewPage();
    // Saving has to be switched off first, because the scanning box is disabled while saving is on
    // and would ignore the click.
    Click(page->SavingHashCheckBox);
    Click(page->ScanningProgressHashCheckBox);
    BeginScanHashJob(); // a scan starts with MD5 and SHA-256, hashing on
    Tick(*page, {"SHA1", "SHA512"});
    Click(page->SaveChangesButton);
    Click(page->ScanningProgressHashCheckBox);
    QCOMPARE(gApp.HashAlgorithmList, Codes({3, 7}));
    QCOMPARE(int(gApp.HashDuringScanningOn), 0);

    const QByteArray data("evidence bytes");
    // Supplies the content of a file as one block from memory, so the hashing path runs without a
    // drive. It captures `data` by reference, so `data` must outlive each use of the feed.
    const FoundFileFeed feed = [&data](const ContentSink &sink) {
        ContentFeedResult result;
        result.Feed(sink, reinterpret_cast<const quint8 *>(data.constData()), quint32(data.size()), 0);
        return result;
    };
    FoundEntry entry{};
    // These two numbers find the result again: StoredCodes() takes the parent first and then the
    // entry, here 5 and 7.
    entry.id = 7;
    entry.parentId = 5;
    // True although HashDuringScanningOn is 0 by now, so the answer comes from the state taken at
    // the start of the scan.
    QVERIFY(HashWhileScanning(entry));
    QVERIFY(HashFoundEntry(entry, feed));
    QCOMPARE(FileHashTable.StoredCodes(5, 7, entry.attributes, entry.fsKind), Codes({2, 5}));

    BeginScanHashJob(); // the next scan takes the new choice
    QVERIFY(!HashWhileScanning(entry));
    // A new id gives the second result its own place in the table, so codes left from entry 7
    // cannot be taken for it.
    entry.id = 8;
    // Hashing is off for this scan, yet the call still hashes: a caller has to ask
    // HashWhileScanning() first if the option is to count.
    QVERIFY(HashFoundEntry(entry, feed));
    QCOMPARE(FileHashTable.StoredCodes(5, 8, entry.attributes, entry.fsKind), Codes({3, 7}));
    FileHashTable.Free();
}

// Follows the stored location and folder through a cancelled chooser, a chosen folder, the export
// switched off and on, and the return to the root folder.
void TstForensicSettings::exportLocation()
{
    auto page = NewPage();
    page->show();
    Click(page->SaveHashExpandBtn);
    // Opens the store anew for each call, so it sees what the last click wrote. A key that is
    // missing and one that is empty both read as an empty string.
    auto value = [this](const char *key) { return m_env->UserIni(ProductDataRecovery)->value(key).toString(); };

    Click(page->CustomRadioButton);
    QVERIFY(!page->SelectPathButton->isHidden() && !page->PathLineEdit->isHidden());
    Click(page->SelectPathButton); // cancelled
    // Choosing the custom location is stored at once, before any folder is known, so "2" with an
    // empty folder is a state the store can hold.
    QCOMPARE(value("SaveHashInHTMLLocValue"), QString("2"));
    QCOMPARE(value("HTMLCustomLocPath"), QString());

    page->m_askFolder = [](QWidget *) { return QStringLiteral("/srv/reports"); };
    Click(page->SelectPathButton);
    QCOMPARE(value("HTMLCustomLocPath"), QString("/srv/reports"));

    Click(page->ExportHashCheckBox); // off
    // Switching the export off writes "0" and clears the folder in the store only. The radio
    // button and the path field keep their contents, and switching it on again restores the values
    // from them.
    QCOMPARE(value("SaveHashInHTMLLocValue"), QString("0"));
    QCOMPARE(value("HTMLCustomLocPath"), QString());
    QCOMPARE(int(gApp.SaveHashInHtmlOn), 0);
    QVERIFY(page->CustomRadioButton->isEnabled());
    Click(page->ExportHashCheckBox); // on again: the radio and the folder still shown decide
    QCOMPARE(value("SaveHashInHTMLLocValue"), QString("2"));
    QCOMPARE(value("HTMLCustomLocPath"), QString("/srv/reports"));

    Click(page->DefaultRadioButton);
    QCOMPARE(value("SaveHashInHTMLLocValue"), QString("1"));
    // Going back to the root folder also empties the path field, so the old folder cannot come
    // back through a later off and on.
    QCOMPARE(value("HTMLCustomLocPath"), QString());
    QVERIFY(page->PathLineEdit->isHidden() && page->PathLineEdit->text().isEmpty());

    Click(page->SaveHashInLogCheckBox);
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("SaveHashInLog").toBool(), true);
    QCOMPARE(int(gApp.SaveHashInLogOn), 1);
    Click(page->ReportExpandBtn);
    Click(page->EvidenceInReportCheckBox);
    // This option starts ticked and the preview option unticked, so one click each gives false
    // here and true below.
    QCOMPARE(m_env->ProductIni()->value("EvidenceOnSaving").toBool(), false);
    Click(page->PreviewInReportCheckBox);
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("PreviewInForensicReport").toBool(), true);
}

void TstForensicSettings::tagNames_data()
{
    // The field index counts from 0: 3 is Tag4Name and 6 is Tag7Name, the last one. Only a truly
    // empty text is refused; spaces count as a name.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("heading");

    QTest::newRow("30 characters") << 0 << QString(30, 'a') << "Category name updated";
    QTest::newRow("31 characters") << 0 << QString(31, 'a') << "Category text exceeds 30 characters";
    QTest::newRow("spaces only") << 3 << "   " << "Category name updated";
    QTest::newRow("seventh empty") << 6 << "" << "The category text is empty";
}

void TstForensicSettings::tagNames()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, heading);
    auto page = NewPage();
    // The second tag is changed to a valid name in each row, to show that saving is all or
    // nothing: if another field is refused, Tag2Name must keep "Category 2" too.
    page->TagLineEdits[1]->setText("Second changed");
    page->TagLineEdits[size_t(field)]->setText(text);
    Click(page->TagSaveButton);
    QCOMPARE(m_told.lines.size(), 1);
    QCOMPARE(m_told.lines.first().section('|', 0, 1), "Category|" + heading);
    const bool saved = heading == "Category name updated";
    const auto ini = m_env->UserIni(ProductDataRecovery);
    QCOMPARE(ini->value(QStringLiteral("Tag%1Name").arg(field + 1)).toString(),
             saved ? text : QStringLiteral("Category %1").arg(field + 1));
    QCOMPARE(ini->value("Tag2Name").toString(), QString(saved ? "Second changed" : "Category 2"));
    QCOMPARE(page->TagLineEdits[size_t(field)]->text(), text); // kept for correcting
}

void TstForensicSettings::tagReset()
{
    auto page = NewPage();
    page->TagLineEdits[4]->setText("Weapons");
    Click(page->TagSaveButton);
    // Reset needs no press of the save button: it writes the default names to the store and puts
    // them in the fields.
    Click(page->TagResetButton);
    QCOMPARE(m_told.lines.last().section('|', 0, 1), QString("Category|Category name reset"));
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("Tag5Name").toString(), QString("Category 5"));
    QCOMPARE(page->TagLineEdits[4]->text(), QString("Category 5"));
}

void TstForensicSettings::sections()
{
    auto page = NewPage();
    page->show();
    // The button of the open section is checked and disabled, so the open section cannot be closed
    // by pressing it again, only by opening another.
    QVERIFY(page->GenerateHashExpandBtn->isChecked() && !page->GenerateHashExpandBtn->isEnabled());
    // The algorithm grid: SHA384 before SHA512 in the table, after it on
    // screen; Keccak-256 before Keccak-384 on screen.
    const std::pair<const char *, QPoint> places[] = {
        {"MD4", {20, 65}},       {"SHA256", {520, 65}},     {"SHA512", {20, 95}},      {"SHA384", {130, 95}},
        {"SHA3_384", {390, 95}}, {"SHA3_256", {520, 95}},   {"Keccak_256", {260, 125}}, {"Keccak_384", {390, 125}},
        {"Keccak_512", {520, 125}}};
    // Positions are relative to the parent of the box, in columns at x = 20, 130, 260, 390 and 520
    // and rows 30 apart. The text must equal the settings key, which is not translated.
    for (const auto &place : places) {
        QCOMPARE(Box(*page, place.first)->geometry(), QRect(place.second, QSize(100, 20)));
        QCOMPARE(Box(*page, place.first)->text(), QString(place.first));
    }
    QCOMPARE(page->SaveChangesButton->geometry(), QRect(635, 145, 81, 20));
    // isVisible() is true only when all parents are shown too, so the page must have been shown
    // before these checks.
    QVERIFY(page->GenerateHashFrame->isVisible() && !page->ReportFrame->isVisible());
    Click(page->ReportExpandBtn);
    QVERIFY(page->ReportFrame->isVisible() && !page->GenerateHashFrame->isVisible());
    QVERIFY(page->GenerateHashExpandBtn->isEnabled() && !page->GenerateHashExpandBtn->isChecked());
    QVERIFY(!page->ReportExpandBtn->isEnabled() && page->ReportExpandBtn->isChecked());
    QVERIFY(!page->SaveHashFrame->isVisible() && !page->TaggingFrame->isVisible());
    // A slide-in keeps the open section, drops unapplied ticks.
    Click(Box(*page, "SHA1"));
    page->LoadSettings();
    QVERIFY(page->ReportFrame->isVisible());
    QVERIFY(!Box(*page, "SHA1")->isChecked() && page->SaveChangesButton->isHidden());
}

// raise() moves a widget to the end of its parent's list of children, so the last child of `host`
// tells which of the two widgets is on top.
void TstForensicSettings::pressesRaiseFloatingPanels()
{
    QWidget host;
    auto *panel = new QWidget(&host);
    auto *cover = new QWidget(&host);
    host.show();
    gApp.TopWindowList = {{panel, QPoint()}};
    auto page = NewPage();
    QCheckBox *box = page->SaveHashInLogCheckBox;
    const struct { Qt::MouseButton button; bool raised; } presses[] = {
        {Qt::LeftButton, true}, {Qt::RightButton, true}, {Qt::MiddleButton, false}};
    for (const auto &press : presses) {
        // Puts the cover on top before each press, so a raise from the press before cannot pass
        // for a new one.
        cover->raise();
        QCOMPARE(host.children().last(), static_cast<QObject *>(cover));
        QTest::mousePress(box, press.button, {}, QPoint(8, 8));
        QTest::mouseRelease(box, press.button, {}, QPoint(8, 8));
        QCOMPARE(host.children().last() == panel, press.raised);
    }
    // The list is global and holds a plain pointer to `panel`, which dies with `host` at the end
    // of this function, so the entry must go first.
    gApp.TopWindowList.clear();
}

void TstForensicSettings::languageChangeKeepsStoredTags()
{
    auto page = NewPage();
    page->TagLineEdits[0]->setText("Contraband");
    Click(page->TagSaveButton);
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // QApplication posts the language change to the top-level windows, so the page gets it only
    // when events are processed.
    QCoreApplication::processEvents();
    // The translator answers with the context, a '|' and the source text, so a text without the
    // prefix was not translated again.
    QCOMPARE(page->SaveChangesButton->text(), QString("ForensicHashSettingsWdgt|Apply"));
    QCOMPARE(page->TitleLabel->text(), QString("ForensicHashSettingsWdgt|Forensic Settings"));
    QCOMPARE(page->TagResetButton->text(), QString("ForensicHashSettingsWdgt|Reset"));
    QCOMPARE(page->ExportHashCheckBox->text(), QString("ForensicHashSettingsWdgt|Export hash in HTML "));
    QCOMPARE(Box(*page, "SHA3_256")->text(), QString("SHA3_256"));
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    // Neither language change may write translated tag names: the changed name and the untouched
    // default "Category 2" both stay as stored.
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("Tag1Name").toString(), QString("Contraband"));
    QCOMPARE(page->TagLineEdits[0]->text(), QString("Contraband"));
    QCOMPARE(m_env->UserIni(ProductDataRecovery)->value("Tag2Name").toString(), QString("Category 2"));
}

void TstForensicSettings::themes()
{
    for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
        // Set before the page is built, so its constructor already works with this theme. The
        // three calls below apply the theme again on the finished page.
        gApp.Theme = theme;
        auto page = NewPage();
        page->SetThemeCheckBoxStyle();
        page->SetThemePalette();
        page->SetThemeSeparators();
        page->show();
        const QImage picture = page->grab().toImage();
        QVERIFY(!picture.isNull());
        // The separators and check boxes found their pictures.
        const auto *line = page->findChild<QLabel *>("HashLine1");
        QVERIFY(line && line->pixmap() && !line->pixmap()->isNull());
        QVERIFY(!page->TagPixLabels[6]->pixmap()->isNull());
        // Every picture the page's sheets name is there.
        QStringList sheets;
        for (QWidget *w : page->findChildren<QWidget *>())
            sheets << w->styleSheet();
        // Captures what stands between the brackets, so url(:/a/b.png) gives :/a/b.png, a resource
        // path that QFile::exists() can test.
        const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        int named = 0;
        for (auto it = url.globalMatch(sheets.join(QString())); it.hasNext(); ++named) {
            const QString path = it.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
        // Guards the loop above, which would pass without testing a single path if the sheets were
        // empty or the pattern stopped matching.
        QVERIFY(named > 20);
        const QColor text = page->findChild<QLabel *>("TaggingDescLabel")->palette().color(QPalette::WindowText);
        QCOMPARE(text, theme == ThemeLight ? QColor(Qt::black) : QColor(223, 223, 223));
        // Keeps a picture for viewing, one per theme number, in the folder named by the variable
        // or else in the temporary folder. Its result is not tested.
        picture.save(qEnvironmentVariable("SX_SCREENSHOT_DIR", QDir::tempPath()) + QStringLiteral("/forensic_settings_%1.png").arg(theme));
    }
}

QTEST_MAIN(TstForensicSettings)
#include "tst_forensic_settings.moc"
