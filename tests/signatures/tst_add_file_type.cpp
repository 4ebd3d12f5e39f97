// The Add File Type view of the raw file formats page on the built-in
// signature list: the manual form's checks and messages in their order,
// the record it appends to the user's list (read back with xxd), the
// duplicate-extension question, refusals (a scan running, no id left, a
// save whose rename fails), the sample way over files dropped on it (the
// collection, the count of readable samples, the record inferred from
// CAF sounds that ffmpeg made), the chooser's resets, themes and widths,
// and the FAT reader's signature scan finding deleted CAF sounds as the
// new type where istat says they start.
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/UserFileTypes.h"
#include "signatures/editor/AddFileTypeWidget.h"
#include "signatures/editor/AddHeaderAdvancedWdgtNew.h"
#include "signatures/editor/AddHeaderAdvancedWdgt_NextNew.h"
#include "signatures/editor/ManuallyAddHeaderWdgtNew.h"
#include "signatures/editor/RawFileFormatsWdgt.h"
#include "signatures/editor/SelectFileTypeWidget.h"
#include "tests/ui/main/MainTestSupport.h"
#include "tests/ui/main/ModalAnswer.h"
#include "ui/kit/KitButtons.h"

#include "EditorTestSupport.h"
#include "FixtureRun.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <tuple>

namespace {

using Section = SelectFileTypeWidget::Section;

// Answers every modal dialog while it lives: keeps its text, then presses
// the button named `press` when the dialog shows one, else closes it.
class Answers : public QObject
{
public:
    // The timer fires inside the nested event loop that a modal dialog runs, so a test can call a
    // method that blocks on its message and read the texts afterwards. The object has to exist
    // before that call, and two of them alive at once would compete for the same dialog.
    explicit Answers(const QString &press = QString()) : m_press(press)
    {
        // Connecting by member pointer lets a plain method be the receiver; the class has no
        // Q_OBJECT, so a string-based slot would not be found.
        connect(&m_timer, &QTimer::timeout, this, &Answers::Poll);
        m_timer.start(5);
    }

    // One entry for each dialog answered, in the order they came up; a dialog without a text field
    // adds an empty string, so the size still counts the dialogs.
    QStringList texts;

private:
    void Poll()
    {
        // A dialog that is not on screen yet is left for a later tick, so it is neither recorded
        // nor answered half built.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // The text is taken before the dialog is answered, because clicking or closing may end the
        // dialog and its children.
        const auto *text = modal->findChild<QTextEdit *>();
        texts << (text ? text->toPlainText().trimmed() : QString());
        // The button is looked up by object name. A dialog that lacks it, or has it hidden, is
        // closed instead, so one instance can press "Proceed" on a question and then close the
        // plain message that follows.
        auto *button = m_press.isEmpty() ? nullptr : modal->findChild<QPushButton *>(m_press);
        if (button && button->isVisible())
            button->click();
        else
            modal->close();
    }

    QString m_press;
    QTimer m_timer;
};

// A missing file reads as empty, just like an empty one, so "before" and "after" can be compared
// even when the user's list does not exist yet.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The last record of a list file as xxd shows it, one hex pair a byte.
QByteArray LastRecordByXxd(const QString &path)
{
    // A record takes 337 bytes in the file. A missing file has size 0 and ends here as well, with
    // an empty result that the caller's length check catches.
    const qint64 size = QFileInfo(path).size();
    if (size < 337)
        return {};
    QProcess xxd;
    // Skips to the last 337 bytes and prints them as plain hex. The column count equals the record
    // size to keep everything on one line: xxd would otherwise break the output, and the line
    // breaks would shift every position the callers compute.
    xxd.start(QStringLiteral("xxd"), {QStringLiteral("-s"), QString::number(size - 337), QStringLiteral("-l"),
                                      QStringLiteral("337"), QStringLiteral("-p"), QStringLiteral("-c"),
                                      QStringLiteral("337"), path});
    xxd.closeWriteChannel();
    if (!xxd.waitForFinished(30000) || xxd.exitCode() != 0)
        return {};
    return xxd.readAllStandardOutput().trimmed();
}

// Column 3 of the tables holds the type number as text. A null table or an id that is not listed
// gives -1, and rows without an item in that column are passed over.
int RowOfId(const QTableWidget *table, int id)
{
    for (int row = 0; table && row < table->rowCount(); ++row) {
        if (table->item(row, 3) && table->item(row, 3)->text().toInt() == id)
            return row;
    }
    return -1;
}

// Reads from the top row down, so the result also shows the order in which the list displays its
// files.
QStringList ListedNames(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}

// Sorted by name, which makes slices such as the first five sounds the same on every run and lets
// the collected paths be compared with this list directly.
QStringList FilesOf(const QString &folder)
{
    QStringList paths;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// A drop of `paths` on `target`, as a file manager makes it.
void DropFiles(QWidget *target, const QStringList &paths)
{
    // The events keep just a pointer to this data, so it has to outlive both of them; sendEvent
    // delivers at once, which makes a local object enough.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The drop goes where the drag entered.
    const QPoint at = target->rect().center();
    // The enter event comes first because a widget that has not accepted the drag is not expected
    // to get the drop. Both carry the same position and the same data.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

// The page and the global lists outlive a single test, so each test starts with Build, which
// reloads the lists and reopens the view. Hooks that a test replaces are put back in cleanup,
// which also runs after a failed check.
class TestAddFileType : public QObject
{
    Q_OBJECT

    MainWindowEnvironment *m_env = nullptr;
    // Holds the user's list and the generated samples, and is removed with its contents when the
    // test object goes.
    QTemporaryDir m_dir;
    QString m_samples;
    RawFileFormatsWdgt *m_page = nullptr;
    // The product the current page was built for; Build compares it with the global one to decide
    // whether the page can be kept.
    quint8 m_pageProduct = 0;
    // The two hooks are copied while the test object is constructed, before any test has replaced
    // them, so cleanup has the real functions to put back.
    decltype(GlobalApp::ReplaceUserHeaderList) m_replace = GlobalApp::ReplaceUserHeaderList;
    decltype(AddHeaderAdvancedWdgtNew::ChooseFiles) m_choose = AddHeaderAdvancedWdgtNew::ChooseFiles;

    QString UserList() const { return m_dir.filePath(QStringLiteral("user.cfg")); }

    // The built-in list and a user's list holding `seeded` loaded, and the
    // page on its Add File Type view (one page for the tests of an edition:
    // its tables are filled again when a type is added).
    AddFileTypeWidget *Build(const std::vector<FileHeaderRecord> &seeded = {})
    {
        // The groups offered depend on the edition, as the photo edition test shows with its three
        // entries, so a page built for another product is thrown away instead of reused.
        if (m_page && m_pageProduct != gApp.Product) {
            delete m_page;
            m_page = nullptr;
        }
        // The built-in list is the file named by this environment variable. With the variable
        // unset the path is empty.
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.UserHeaderFilePath = UserList();
        // Removing the list of the previous test makes new ids start at the first user id again,
        // and it lets a test prove that nothing was written by checking that the file does not
        // exist.
        QFile::remove(UserList());
        gApp.LoadFileHeaderRecords();
        if (!seeded.empty()) {
            // The save gets the complete list with the seeded records at its end, and the lists
            // are then loaded again, so the test works with records that went through the file and
            // not with the copies in memory.
            std::vector<FileHeaderRecord> records = gApp.AllHeaderList;
            records.insert(records.end(), seeded.begin(), seeded.end());
            // A failed save gives a warning, because QVERIFY returns without a value and so cannot
            // stand in a method that returns a pointer. The test then fails at its own checks.
            if (!gApp.SaveUserHeaderList(records))
                qWarning("the user's list could not be seeded");
            gApp.LoadFileHeaderRecords();
        }
        if (!m_page) {
            m_page = new RawFileFormatsWdgt;
            m_pageProduct = gApp.Product;
        }
        // The page has to be shown, since many checks use isVisible, which is false for a child of
        // a hidden window. Opening the view through the page's own handler also brings back the
        // sample way after a test that left on the manual form.
        m_page->show();
        m_page->OnAddFileTypeClicked();
        return m_page->AddView;
    }

    // Needs a page made by Build. The click resets the form as well as showing it, so every call
    // hands out the same form object with its fields emptied.
    ManuallyAddHeaderWdgtNew *ManualForm()
    {
        m_page->AddView->KnowRadioButton->click();
        return m_page->AddView->ManualForm;
    }

    // The group is an index into the combo box and not the stored group value: index 1 is Document
    // in the full edition but Audio in the photo edition.
    static void Fill(ManuallyAddHeaderWdgtNew *form, const QString &name, const QString &extension, int group,
                     const QString &size, const QString &unit, const QString &header, const QString &offset)
    {
        // Set as typed: the fields' validators and limits stand.
        const auto type = [](QLineEdit *edit, const QString &text) {
            // Typing goes through the validator key by key, so a character the field refuses is
            // missing from its text. With setText the length limit applies but the validator does
            // not hold anything back.
            edit->clear();
            // QTest types ASCII only; the length limit still cuts the rest.
            if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; }))
                QTest::keyClicks(edit, text);
            else
                edit->setText(text);
        };
        // The name is set directly, including the names of blanks or of two-byte characters that
        // some rows use.
        form->SoftwareNameLineEdit->setText(name);
        type(form->FileExtensionLineEdit, extension);
        form->GroupComboBox->setCurrentIndex(group);
        type(form->MaxFileSizeLineEdit, size);
        form->SizeComboBox->setCurrentText(unit);
        type(form->HeaderLineEdit, header);
        type(form->AtOffsetLineEdit, offset);
    }

    // The FAT reader's signature scan of `image`: the files found, by
    // their first sector, as "folder/name".
    static QMap<quint64, QString> FatSignatureScan(const QString &image)
    {
        // Files are kept with their parent's id and joined to the folder names after the scan, so
        // a folder may be reported later than the files in it.
        QMap<quint32, QString> folders;
        QList<std::tuple<quint32, quint64, QString>> files; // parent, sector, name
        RunFatSignatureScan(image, [&](const FoundEntry &e) {
            // An entry may come without a name; the empty literal keeps the conversion from
            // reading a null pointer.
            const QString name = QString::fromUtf16(e.name ? e.name : u"");
            if (IsFolderEntry(e))
                folders.insert(e.id, name);
            else
                files << std::make_tuple(e.parentId, quint64(e.location), name);
        });
        // Keyed by first sector, so two files reported at one sector would leave the later one. A
        // parent that was not reported gives an empty folder, as in "/name".
        QMap<quint64, QString> found;
        for (const auto &file : files)
            found.insert(std::get<1>(file), folders.value(std::get<0>(file)) + QLatin1Char('/') + std::get<2>(file));
        return found;
    }

    // A picture of the page, laid out, for a person to look at.
    void KeepPagePicture(const QString &name)
    {
        // Pending layout and paint events are handled first; otherwise the picture could show the
        // state before the last change.
        QCoreApplication::processEvents();
        KeepPicture(m_page->grab().toImage(), name);
    }

    // Asks isHidden instead of isVisible, so the answer depends on what the page set on its two
    // frames and not on whether the window is on screen. Buttons and frames must agree: a
    // half-done switch counts as not showing the tables.
    bool ShowsTables() const
    {
        return m_page->SelectFileTypeButton->isChecked() && !m_page->AddFileTypeButton->isChecked()
               && !m_page->FileFormatFrame->isHidden() && m_page->AddFileTypeFrame->isHidden();
    }

private slots:
    // The environment is made before any page, and the samples are generated once for all tests.
    // If the script fails or needs more than a minute, the whole run stops here with the script's
    // own message.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_env = new MainWindowEnvironment;
        m_samples = m_dir.filePath(QStringLiteral("samples"));
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_type_samples.sh"), {m_samples}, 60000, &error),
                 qPrintable(error));
    }

    // The page goes first, while the environment it was built in still exists. The global paths
    // and lists are emptied in between, so nothing refers to files of the temporary folder. After
    // a failed start both pointers are null, which delete accepts.
    void cleanupTestCase()
    {
        delete m_page;
        gApp.HeaderFilePath.clear();
        gApp.UserHeaderFilePath.clear();
        gApp.LoadFileHeaderRecordsFromBytes({});
        delete m_env;
    }

    // Runs after every data row too. A failing QVERIFY or QCOMPARE leaves the test body at once,
    // so a test cannot be relied on to restore the hooks itself.
    void cleanup()
    {
        AddHeaderAdvancedWdgtNew::ChooseFiles = m_choose;
        ForgetEditorTestState(*m_env, m_replace);
    }

    // The record the manual form appends, byte for byte as xxd reads the
    // user's list back; the success message, the tables opened at the new
    // type's group and its signature in the tables.
    void manualRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<int>("lastId"); // of a seeded user type; 0 for none
        // Each entry is a decimal byte offset in the record and the hex digits expected from there
        // on, so "324:00000005" means that bytes 324 to 327 are 00 00 00 05.
        QTest::addColumn<QStringList>("bytes"); // "offset:hex"
        QTest::addColumn<bool>("note");
        // Together with the four entries of the first row these cover all 337 bytes without a gap:
        // the name field is 16 to 275 with its length at 276, the extension 280 to 295 with its
        // length at 296, and the signature length is at 304 with its bytes at 305 to 319.
        const QStringList common{"0:" + QByteArray(32, '0'), "20:" + QByteArray(512, '0'), "276:00040000",
                                 "280:616263" + QByteArray(26, '0'), "296:00030000", "304:02", "305:01ff"
                                     + QByteArray(26, '0'), "320:0101", "328:00", "329:02", "330:01000000000000"};
        // The byte orders differ within the record: the type id at 322 has its low byte first, so
        // 10 01 is 272, while the size in KB at 324 has its high byte first.
        QTest::newRow("example") << "Test" << "abc" << "5" << "KB" << "01 ff" << "0" << 0
                                 << (common + QStringList{"16:54657374", "300:00000000", "322:1001", "324:00000005"})
                                 << false;
        // The last position that is accepted: one byte at 511 ends exactly at 512. The same offset
        // with two bytes is a refused case in manualChecks.
        QTest::newRow("offset 511") << "Test" << "abc" << "5" << "KB" << "ff" << "511" << 0
                                    << QStringList{"300:000001ff", "304:01ff00"} << false;
        // 2048 MB are 2048 x 1024 = 2,097,152 KB, which is 0x00200000 and the upper limit of the
        // size.
        QTest::newRow("2048 MB") << "Test" << "abc" << "2048" << "MB" << "01 ff" << "0" << 0
                                 << QStringList{"324:00200000"} << false;
        // The new id follows the highest one in use: 300 gives 301, which is 0x012D and stands in
        // the file as 2d 01.
        QTest::newRow("after id 300") << "Test" << "abc" << "5" << "KB" << "01 ff" << "0" << 300
                                      << QStringList{"322:2d01"} << false;
        // A single hex digit counts as a whole byte, 07. This row and the next differ in the
        // offset, which decides whether the success message carries the note.
        QTest::newRow("one byte at 0, noted") << "Test" << "abc" << "1" << "KB" << "7" << "0" << 0
                                              << QStringList{"304:01", "305:07" + QByteArray(28, '0')} << true;
        QTest::newRow("one byte at 3") << "Test" << "abc" << "1" << "KB" << "7" << "3" << 0
                                       << QStringList{"300:00000003", "304:01"} << false;
        // One character that takes two bytes in UTF-8, so a cut by bytes could split it.
        const QString e = QString::fromUtf8("\xc3\xa9");
        // The name is 1 + 130 x 2 = 261 bytes, but its field has 260 with the closing zero. It
        // keeps 129 whole characters, 259 bytes or 0x0103, and ends at byte 274 with a zero at
        // 275. The extension keeps 1 + 7 x 2 = 15 bytes in its field of 16.
        QTest::newRow("cut at characters") << QStringLiteral("a") + e.repeated(130) << QStringLiteral("a") + e.repeated(9)
                                           << "5" << "KB" << "01 ff" << "0" << 0
                                           << QStringList{"276:01030000", "272:a9c3a900", "296:000f0000",
                                                          "280:61" + QString(e.repeated(7).toUtf8().toHex()) + "00"}
                                           << false;
        // A name of blanks does not count as empty, and the blanks around the extension are
        // stored: " abc " has length 5.
        QTest::newRow("blanks kept") << "   " << " abc " << "5" << "KB" << "01 ff" << "0" << 0
                                     << QStringList{"16:20202000", "276:00030000", "280:206162632000", "296:00050000"}
                                     << false;
    }

    void manualRecord()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, size);
        QFETCH(QString, unit);
        QFETCH(QString, header);
        QFETCH(QString, offset);
        QFETCH(int, lastId);
        QFETCH(QStringList, bytes);
        QFETCH(bool, note);
        std::vector<FileHeaderRecord> seeded;
        // The seeded type exists to raise the highest id in use; the other rows start from a list
        // without user types.
        if (lastId)
            seeded.push_back(MakeUserTypeRecord(QStringLiteral("Seeded"), QStringLiteral("sdd"), 0, "SDD1", 5, 8, quint16(lastId)));
        Build(seeded);
        // Both files are read before the append, so the checks further down can show that one grew
        // by a record and the other did not change.
        const QByteArray builtIn = ReadAll(gApp.HeaderFilePath);
        ManuallyAddHeaderWdgtNew *form = ManualForm();
        Fill(form, name, extension, 1, size, unit, header, offset);
        const QByteArray userBefore = ReadAll(UserList());
        // Created just before the call, because AddNewHeader does not return until its message has
        // been answered.
        Answers answers;
        QVERIFY(form->AddNewHeader());
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts.first().startsWith(QLatin1String("New Header Added Successfully.")),
                 qPrintable(answers.texts.first()));
        // Compared as a boolean, so a note that appears where none is expected fails just as a
        // missing one does.
        QCOMPARE(answers.texts.first().contains(QLatin1String("Note: a one-byte signature at offset 0 is not used by deep scans.")),
                 note);

        // One whole record more, the earlier ones as they were; the
        // built-in list untouched.
        const QByteArray user = ReadAll(UserList());
        // For the rows without a seeded type there was no file, so the size before is 0 and the
        // new file is exactly one record.
        QCOMPARE(user.size(), userBefore.size() + 337);
        QCOMPARE(user.left(userBefore.size()), userBefore);
        QCOMPARE(ReadAll(gApp.HeaderFilePath), builtIn);
        const QByteArray record = LastRecordByXxd(UserList());
        // 337 bytes at two digits each. Checking this first separates a failed xxd run, which
        // gives an empty result, from a wrong byte.
        QCOMPARE(record.size(), 674);
        for (const QString &expected : bytes) {
            // Two hex digits a byte: offset 324 starts at digit 648. A position past the end
            // yields a shorter piece and so fails the comparison.
            const int at = expected.section(QLatin1Char(':'), 0, 0).toInt();
            const QByteArray hex = expected.section(QLatin1Char(':'), 1).toLatin1();
            QCOMPARE(record.mid(at * 2, hex.size()), hex);
        }

        // Reloaded: the type in the lists, its row in the Document tables,
        // opened; its signature matched where it has two bytes or more.
        QVERIFY(ShowsTables());
        // With no seeded type the first user id is due, otherwise the one after the seeded id.
        const quint16 id = quint16(lastId ? lastId + 1 : kFirstUserTypeId);
        QCOMPARE(gApp.AllHeaderList.back().typeId, id);
        QTableWidget *table = m_page->SelectView->Table(Section::Document);
        QVERIFY(!table->isHidden());
        QVERIFY(RowOfId(table, id) >= 0);
        const FileHeaderRecord &added = gApp.AllHeaderList.back();
        // The sector is filled with 0x55 instead of zeros, so that signatures made of zero bytes
        // do not match by accident. The signature replaces as many bytes as it has, which keeps
        // the sector at 512 bytes even for offset 511.
        QByteArray sector(512, '\x55');
        sector.replace(int(added.signatureOffset), added.signatureLength,
                       QByteArray(reinterpret_cast<const char *>(added.signature.data()), added.signatureLength));
        std::vector<quint16> ids;
        gApp.MatchSignatureTables(reinterpret_cast<const quint8 *>(sector.constData()), sector.size(), ids);
        // The id has to be reported for every row except the one with the note; the single byte at
        // offset 3 is matched, the one at offset 0 is not.
        QCOMPARE(std::find(ids.begin(), ids.end(), id) != ids.end(), !note);
    }

    // Each refused form shows its one message, writes nothing and stays.
    void manualChecks_data()
    {
        QTest::addColumn<QStringList>("fields"); // name, extension, size, unit, header, offset
        QTest::addColumn<QString>("message");
        const QString fill = QStringLiteral("Please fill all the fields");
        const QString size = QStringLiteral("Please enter file size between 1 KB and 2048 MB");
        const QString header = QStringLiteral("Invalid format of header.\nEnter file header in hexadecimal (max 8 bytes "
                                              "e.g. 01 ff 0c d1 f4 00 03 05).");
        // Two faults at once show the order of the checks: the empty header is reported although
        // the size is out of range too.
        QTest::newRow("header empty, size too large") << QStringList{"T", "abc", "9999", "MB", "", "0"} << fill;
        QTest::newRow("name empty") << QStringList{"", "abc", "5", "KB", "01", "0"} << fill;
        QTest::newRow("offset empty") << QStringList{"T", "abc", "5", "KB", "01", ""} << fill;
        QTest::newRow("0 KB") << QStringList{"T", "abc", "0", "KB", "01", "0"} << size;
        // 2049 MB are 2,098,176 KB, and the limit is 2,097,152; the next row exceeds it by a
        // single KB.
        QTest::newRow("2049 MB") << QStringList{"T", "abc", "2049", "MB", "01", "0"} << size;
        QTest::newRow("2097153 KB") << QStringList{"T", "abc", "2097153", "KB", "01", "0"} << size;
        // 4194305 x 1024 is 4,294,968,320, which is 1024 more than 32 bits can hold. A product
        // kept in 32 bits would wrap to 1024 KB and pass as a valid size.
        QTest::newRow("4194305 MB") << QStringList{"T", "abc", "4194305", "MB", "01", "0"} << size;
        // Both the size and the header are wrong here, and the size is reported first.
        QTest::newRow("size before header") << QStringList{"T", "abc", "0", "KB", "01ff", "0"} << size;
        QTest::newRow("no space") << QStringList{"T", "abc", "5", "KB", "01ff", "0"} << header;
        QTest::newRow("two spaces") << QStringList{"T", "abc", "5", "KB", "01  ff", "0"} << header;
        QTest::newRow("two spaces, digit, space") << QStringList{"T", "abc", "5", "KB", "01  A ", "0"} << header;
        // Two bytes at 511 end at 513, one past the first sector.
        QTest::newRow("past the first sector") << QStringList{"T", "abc", "5", "KB", "01 ff", "511"}
                                               << QStringLiteral("The header must end within the first 512 bytes of the file.");
    }

    void manualChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        Build();
        ManuallyAddHeaderWdgtNew *form = ManualForm();
        Fill(form, fields[0], fields[1], 7, fields[2], fields[3], fields[4], fields[5]);
        // The count in memory is checked as well as the file, since a record could be added to the
        // list without ever being saved.
        const size_t before = gApp.AllHeaderList.size();
        Answers answers;
        QVERIFY(!form->AddNewHeader());
        // Compares the whole list of texts, so a second dialog after the first would fail the test
        // too.
        QCOMPARE(answers.texts, QStringList{message});
        QVERIFY(!QFile::exists(UserList()));
        QCOMPARE(gApp.AllHeaderList.size(), before);
        QVERIFY(!ShowsTables());
        QVERIFY(form->isVisible());
        // What the user typed stays in the form for correction. It also shows that the field let
        // the faulty text in, so the refusal came from the form's check.
        QCOMPARE(form->HeaderLineEdit->text(), fields[4]);
        // 2,097,152 KB is the largest size taken.
        if (QTest::currentDataTag() == QLatin1String("2097153 KB")) {
            // Correcting just the size is enough for the same form to be accepted. The message of
            // this success is closed by the same Answers object, whose texts have been compared
            // already.
            form->MaxFileSizeLineEdit->setText(QStringLiteral("2097152"));
            QVERIFY(form->AddNewHeader());
        }
    }

    // The question for a listed extension (whole text, trimmed, any case):
    // Cancel writes nothing; "Add File Type" adds a second type with it.
    void duplicateExtension()
    {
        // Each seeded type serves one part: CAF for the sample way, XYZ for the manual form, and
        // the pair "QQQ, RRR" for the case that must not ask. Their ids end at 281, so the next
        // type gets 282.
        AddFileTypeWidget *view =
            Build({MakeUserTypeRecord(QStringLiteral("Sound"), QStringLiteral("CAF"), 0, "CAF1", 5, 8, 279),
                   MakeUserTypeRecord(QStringLiteral("Mine"), QStringLiteral("XYZ"), 0, "XYZ1", 5, 8, 280),
                   MakeUserTypeRecord(QStringLiteral("List"), QStringLiteral("QQQ, RRR"), 0, "QQQ1", 5, 8, 281)});
        ManuallyAddHeaderWdgtNew *form = ManualForm();
        const QByteArray before = ReadAll(UserList());
        // Differs from the listed "XYZ" in case and in the blanks around it, and still has to
        // raise the question.
        Fill(form, QStringLiteral("Again"), QStringLiteral(" xyz "), 7, QStringLiteral("5"), QStringLiteral("KB"),
             QStringLiteral("01 02"), QStringLiteral("0"));
        {
            // The block ends this object before the next one is made; both alive would race to
            // answer the next question in opposite ways.
            Answers cancel(QStringLiteral("CancelButton"));
            QVERIFY(!form->AddNewHeader());
            QCOMPARE(cancel.texts.size(), 1);
            QVERIFY2(cancel.texts.first().startsWith(QLatin1String("File extension already exists in the list.")),
                     qPrintable(cancel.texts.first()));
        }
        QCOMPARE(ReadAll(UserList()), before);
        QVERIFY(!ShowsTables());
        {
            Answers proceed(QStringLiteral("ProceedButton"));
            QVERIFY(form->AddNewHeader());
            // The question comes first and the success message second. The second dialog is closed
            // or confirmed by the same rule that looks for the button.
            QCOMPARE(proceed.texts.size(), 2);
            QVERIFY(proceed.texts.at(1).startsWith(QLatin1String("New Header Added Successfully.")));
        }
        QCOMPARE(gApp.AllHeaderList.back().typeId, quint16(282));
        // The comparison trims and ignores case, but the stored extension keeps the text as typed.
        QCOMPARE(gApp.AllHeaderList.back().extension, QByteArray(" xyz "));
        // "rrr" is not the whole text "QQQ, RRR": no question.
        m_page->OnAddFileTypeClicked();
        // The success switched the page to its tables and reopening starts with the sample way, so
        // the manual form has to be chosen again.
        form = ManualForm();
        Fill(form, QStringLiteral("Other"), QStringLiteral("rrr"), 7, QStringLiteral("5"), QStringLiteral("KB"),
             QStringLiteral("01 03"), QStringLiteral("0"));
        {
            // Told to cancel, so an unwanted question would make the append fail instead of
            // slipping through.
            Answers answers(QStringLiteral("CancelButton"));
            QVERIFY(form->AddNewHeader());
            QCOMPARE(answers.texts.size(), 1);
            QVERIFY(answers.texts.first().startsWith(QLatin1String("New Header Added Successfully.")));
        }

        // The sample way asks the same: Cancel shows nothing more and
        // writes nothing.
        const QByteArray afterManual = ReadAll(UserList());
        m_page->OnAddFileTypeClicked();
        // The samples carry the extension of the seeded CAF type, which is what leads to the
        // question.
        view->SampleFiles->OnDroppedList(FilesOf(m_samples + QStringLiteral("/caf")));
        view->SampleFiles->NextButton->click();
        {
            Answers cancel(QStringLiteral("CancelButton"));
            QVERIFY(!view->SampleFiles->NextStep->AddNewHeaderAdvancedWay());
            QCOMPARE(cancel.texts.size(), 1);
            QVERIFY(cancel.texts.first().startsWith(QLatin1String("File extension already exists in the list.")));
        }
        QCOMPARE(ReadAll(UserList()), afterManual);
        QVERIFY(view->SampleFiles->NextStep->isVisible());
        // Starts with a different value, so the check on HeaderAddCancelled proves that the call
        // itself reported the reason. A cancelled question has to stay distinguishable from the
        // other failures.
        HeaderAddFailure why = HeaderAddSilent;
        Answers cancel(QStringLiteral("CancelButton"));
        QVERIFY(!view->SampleFiles->NextStep->AppendSampleRecord({QStringLiteral("caf"), "caff", 0}, why));
        QCOMPARE(int(why), int(HeaderAddCancelled));
    }

    // Refused appends through both ways: the user told, the lists, the
    // user's list and the view as they were, no success message.
    void refusedAppend_data()
    {
        // Each cause is run through both ways with the same message expected, so the manual form
        // and the sample way cannot drift apart.
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("samples");
        QTest::addColumn<QString>("message");
        const QString notSaved = QStringLiteral("The file-type list could not be saved.");
        const QString scanning = QStringLiteral("File types cannot be changed while a scan is running.");
        const QString noId = QStringLiteral("No further file type can be added: every type number is in use.");
        QTest::newRow("manual, not saved") << "save" << false << notSaved;
        QTest::newRow("samples, not saved") << "save" << true << notSaved;
        QTest::newRow("manual, scan running") << "scan" << false << scanning;
        QTest::newRow("samples, scan running") << "scan" << true << scanning;
        QTest::newRow("manual, no id left") << "id" << false << noId;
        QTest::newRow("samples, no id left") << "id" << true << noId;
    }

    void refusedAppend()
    {
        QFETCH(QString, why);
        QFETCH(bool, samples);
        QFETCH(QString, message);
        // 65535 is the largest number a 16-bit id can hold, so no higher one is left for a new
        // type. The other causes use 300, where a next id exists and the refusal must come from
        // elsewhere.
        std::vector<FileHeaderRecord> seeded{MakeUserTypeRecord(QStringLiteral("Seeded"), QStringLiteral("sdd"), 0,
                                                                "SDD1", 5, 8, why == QLatin1String("id") ? 65535 : 300)};
        AddFileTypeWidget *view = Build(seeded);
        const QByteArray before = ReadAll(UserList());
        const size_t listed = gApp.AllHeaderList.size();
        // The replacement stands for a rename that fails, and it is installed after Build so that
        // seeding the list still works. cleanup puts the real function back.
        if (why == QLatin1String("save"))
            GlobalApp::ReplaceUserHeaderList = [](const QString &, const QString &) { return false; };
        // Set after the page is built and the list loaded, so the append is what runs into it.
        if (why == QLatin1String("scan"))
            gApp.ScanRunning = 1;
        // Set to proceed so that an unexpected question would not stop the append; its text would
        // still show up as an extra entry below.
        Answers answers(QStringLiteral("ProceedButton"));
        if (samples) {
            view->SampleFiles->OnDroppedList(FilesOf(m_samples + QStringLiteral("/caf")));
            view->SampleFiles->NextButton->click();
            QVERIFY(!view->SampleFiles->NextStep->AddNewHeaderAdvancedWay());
        } else {
            ManuallyAddHeaderWdgtNew *form = ManualForm();
            Fill(form, QStringLiteral("T"), QStringLiteral("abc"), 7, QStringLiteral("5"), QStringLiteral("KB"),
                 QStringLiteral("01 02"), QStringLiteral("0"));
            QVERIFY(!form->AddNewHeader());
        }
        // One message and nothing else: a success message after the refusal would make the list
        // longer.
        QCOMPARE(answers.texts, QStringList{message});
        QCOMPARE(ReadAll(UserList()), before);
        QCOMPARE(gApp.AllHeaderList.size(), listed);
        QVERIFY(!ShowsTables());
        // The pattern also matches names that begin with the list's own, so a temporary copy left
        // beside it by the failed save would be found.
        const QStringList folder = QDir(m_dir.path()).entryList({QStringLiteral("user.cfg*")}, QDir::Files);
        QCOMPARE(folder, QStringList{QStringLiteral("user.cfg")});
    }

    // The sample way from the drop to the record: 12 CAF sounds made by
    // ffmpeg, listed newest first; Back keeps them; Add writes
    // "caf File" with the signature they share.
    void sampleWay()
    {
        AddFileTypeWidget *view = Build();
        AddHeaderAdvancedWdgtNew *one = view->SampleFiles;
        const QStringList sounds = FilesOf(m_samples + QStringLiteral("/caf"));
        // Twelve is above the minimum of ten samples, so no request for more files gets in the
        // way.
        QCOMPARE(sounds.size(), 12);
        QVERIFY(one->SampleList->isHidden());
        Answers answers;
        // The first five arrive as real drop events on the picture. The picture gives way to the
        // list once there are samples, so the rest are handed to the handler directly and must
        // join the same collection.
        DropFiles(one->DropPicture, sounds.mid(0, 5));
        one->OnDroppedList(sounds.mid(5));
        QVERIFY(answers.texts.isEmpty());
        QVERIFY(!one->SampleList->isHidden());
        QVERIFY(one->DropPicture->isHidden());
        // The collection keeps the order of arrival, while the visible list is its reverse, newest
        // on top.
        QCOMPARE(one->SamplePaths, sounds);
        QStringList newestFirst;
        for (const QString &path : sounds)
            newestFirst.prepend(QFileInfo(path).fileName());
        QCOMPARE(ListedNames(one->SampleList), newestFirst);

        KeepPagePicture(QStringLiteral("add_file_type_samples"));
        one->NextButton->click();
        AddHeaderAdvancedWdgt_NextNew *two = one->NextStep;
        KeepPagePicture(QStringLiteral("add_file_type_sample_step_two"));
        QVERIFY(one->isHidden());
        QVERIFY(two->isVisible());
        // Next hands the collected paths on to the second step, which works with its own copy of
        // the list.
        QCOMPARE(two->SamplePaths, sounds);
        QCOMPARE(two->lineEdit->text(), QStringLiteral("5"));
        QCOMPARE(two->comboBox->currentText(), QStringLiteral("MB"));
        QCOMPARE(two->GroupComboBox->currentText(), QStringLiteral("Miscellaneous"));
        // Going back and forward again shows that the first step did not give up its files.
        two->BackButton->click();
        QVERIFY(two->isHidden());
        QVERIFY(one->isVisible());
        QCOMPARE(ListedNames(one->SampleList), newestFirst);
        one->NextButton->click();
        // The combo box index, not the stored group; the record is checked against GroupAudio
        // further down.
        two->GroupComboBox->setCurrentIndex(4); // Audio
        QVERIFY(two->AddNewHeaderAdvancedWay());
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts.first().startsWith(QLatin1String("New Header Added Successfully.")));
        // Refers into the global list, so it must be read before anything reloads or extends that
        // list.
        const FileHeaderRecord &added = gApp.AllHeaderList.back();
        QCOMPARE(added.name, QByteArray("caf File"));
        QCOMPARE(added.extension, QByteArray("caf"));
        QCOMPARE(added.signatureOffset, 0u);
        // The eight bytes that all twelve sounds begin with: "caff" in ASCII and then 00 01 00 00.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(added.signature.data()), added.signatureLength).toHex(' '),
                 QByteArray("63 61 66 66 00 01 00 00"));
        // The default of 5 MB on the second step, stored in KB: 5 x 1024.
        QCOMPARE(added.maxSizeKiB, 5120u);
        QCOMPARE(int(added.group), int(GroupAudio));
        QCOMPARE(added.typeId, kFirstUserTypeId);
        const QByteArray record = LastRecordByXxd(UserList());
        // 18 digits are nine bytes: the eight characters of "caf File" and the closing zero. The
        // next line checks the stored length, 8.
        QCOMPARE(record.mid(16 * 2, 18), QByteArray("6361662046696c6500"));
        QCOMPARE(record.mid(276 * 2, 8), QByteArray("00080000"));
        // The length byte 08 and the eight signature bytes, 18 digits in all.
        QCOMPARE(record.mid(304 * 2, 18), QByteArray("086361666600010000"));
        QVERIFY(ShowsTables());
        QTableWidget *audio = m_page->SelectView->Table(SelectFileTypeWidget::SectionOfGroup(GroupAudio));
        QVERIFY(RowOfId(audio, kFirstUserTypeId) >= 0);
        QVERIFY(!audio->isHidden());
    }

    // Add counts the samples it can read; sizes are checked before the
    // record is made.
    void sampleCounts_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("message");
        const QString ask = QStringLiteral("more sample files required.\n\nYou need to provide at least 10 sample files to "
                                           "add a new file header.");
        // The number in front is what is missing from ten: 10 - 9 = 1, and with three samples 7.
        QTest::newRow("nine") << 9 << 0 << "5" << "MB" << "1 " + ask;
        QTest::newRow("three") << 3 << 0 << "5" << "MB" << "7 " + ask;
        // Ten files were collected but four are left when Add is pressed, so six are asked for.
        // The count is made at that moment and not taken from the collection.
        QTest::newRow("ten, six gone after the collection") << 10 << 6 << "5" << "MB" << "6 " + ask;
        QTest::newRow("size 0") << 10 << 0 << "0" << "MB"
                                << "Failed to add new header.\n\nNew header can't be processed due to zero average size "
                                   "of file.";
        // An empty size field is treated as 0 and gets the same message as a typed 0.
        QTest::newRow("size empty") << 10 << 0 << "" << "KB"
                                    << "Failed to add new header.\n\nNew header can't be processed due to zero average "
                                       "size of file.";
        QTest::newRow("2049 MB") << 10 << 0 << "2049" << "MB"
                                 << "Failed to add new header.\n\nFor adding a new header, put average file size between "
                                    "1 KB and 2048 MB.";
        QTest::newRow("2097153 KB") << 10 << 0 << "2097153" << "KB"
                                    << "Failed to add new header.\n\nFor adding a new header, put average file size "
                                       "between 1 KB and 2048 MB.";
    }

    void sampleCounts()
    {
        QFETCH(int, given);
        QFETCH(int, removed);
        QFETCH(QString, size);
        QFETCH(QString, unit);
        QFETCH(QString, message);
        AddFileTypeWidget *view = Build();
        // Works on copies because the test deletes some of them, and the generated sounds are
        // needed by the other tests.
        QTemporaryDir copies;
        QStringList paths;
        for (const QString &sound : FilesOf(m_samples + QStringLiteral("/caf")).mid(0, given)) {
            paths << copies.filePath(QFileInfo(sound).fileName());
            QVERIFY(QFile::copy(sound, paths.last()));
        }
        view->SampleFiles->OnDroppedList(paths);
        view->SampleFiles->NextButton->click();
        AddHeaderAdvancedWdgt_NextNew *two = view->SampleFiles->NextStep;
        two->lineEdit->setText(size);
        two->comboBox->setCurrentText(unit);
        // Removes the files at index 1 to 6 of ten, so index 0 and 7 to 9 remain. The gap lies in
        // the middle, so stopping at the first unreadable sample would give another number.
        for (int i = 0; i < removed; ++i)
            QVERIFY(QFile::remove(paths.at(1 + i)));
        Answers answers;
        QVERIFY(!two->AddNewHeaderAdvancedWay());
        QCOMPARE(answers.texts, QStringList{message});
        QVERIFY(!QFile::exists(UserList()));
        QVERIFY(two->isVisible());
        // The vanished files stay in the step's list; a refused Add does not trim it.
        QCOMPARE(two->SamplePaths.size(), given);
    }

    // Samples that share nothing: "No Signature Found", the form reset.
    void noSignature()
    {
        AddFileTypeWidget *view = Build();
        QTemporaryDir dir;
        QStringList paths;
        // Ten files are just enough to get past the count check, so the search for a signature is
        // really reached.
        for (int i = 0; i < 10; ++i) {
            paths << dir.filePath(QStringLiteral("n%1.bin").arg(i));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 300 bytes are above the 256 that the collection demands of a sample.
            QByteArray bytes(300, '\0');
            // File i starts with the values 16i + 1 to 16i + 16: 1 to 16 for the first, 145 to 160
            // for the last. No two files share a value and none is zero, while the 284 zero bytes
            // behind them are the same everywhere and must not be taken for a signature.
            for (int b = 0; b < 16; ++b)
                bytes[b] = char(1 + i * 16 + b);
            file.write(bytes);
        }
        view->SampleFiles->OnDroppedList(paths);
        view->SampleFiles->NextButton->click();
        AddHeaderAdvancedWdgt_NextNew *two = view->SampleFiles->NextStep;
        // Something other than the default of 5, so that the reset can be seen.
        two->lineEdit->setText(QStringLiteral("9"));
        Answers answers;
        QVERIFY(!two->AddNewHeaderAdvancedWay());
        QCOMPARE(answers.texts, QStringList{QStringLiteral("No Signature Found")});
        QVERIFY(two->SamplePaths.isEmpty());
        QCOMPARE(two->lineEdit->text(), QStringLiteral("5"));
        QVERIFY(!QFile::exists(UserList()));
    }

    // The collection on the page: messages once each and in their order,
    // 40 dropped files give 32, a dialog choice of refused files keeps the
    // drop picture, Reset empties the page.
    void collection()
    {
        AddFileTypeWidget *view = Build();
        AddHeaderAdvancedWdgtNew *one = view->SampleFiles;
        QTemporaryDir dir;
        // Writes a file of the given size and returns its path, so a line can create a sample and
        // name it at once.
        const auto make = [&dir](const QString &name, int size) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(size, 'x'));
            return dir.filePath(name);
        };
        // The sizes sit on the border: 256 is the smallest size taken and 255 the largest refused.
        const QString a = make(QStringLiteral("a.jpg"), 256), b = make(QStringLiteral("b.png"), 300),
                      c = make(QStringLiteral("c.jpg"), 4096), tiny = make(QStringLiteral("t.jpg"), 255);

        // Only refused files through the dialog: the drop picture stays.
        static QStringList chosen;
        // Replaces the file dialog, which would block the test. The chosen paths are in a static
        // variable, which the lambda can read without a capture.
        AddHeaderAdvancedWdgtNew::ChooseFiles = [](QWidget *) { return chosen; };
        chosen = QStringList{tiny};
        {
            Answers answers;
            one->AddButton->click();
            QCOMPARE(answers.texts, QStringList{"Some files can't be processed because their size is less than 256 bytes."});
        }
        QVERIFY(one->SampleList->isHidden());
        QVERIFY(!one->DropPicture->isHidden());
        {
            Answers answers;
            // The first file settles the extension: a.jpg makes this a jpg collection, b.png is
            // refused and c.jpg still joins after it.
            DropFiles(one->DropPicture, {a, b, c});
            QCOMPARE(answers.texts, QStringList{"Some files can't be processed because of file extension mismatch."});
        }
        QCOMPARE(ListedNames(one->SampleList), (QStringList{"c.jpg", "a.jpg"}));
        {
            Answers answers;
            // The files come as too small, mismatch, duplicate, yet the messages come as mismatch,
            // duplicate, size: their order is fixed and does not follow the files. The empty path
            // adds no message.
            one->OnDroppedList({tiny, b, a, QString()});
            QCOMPARE(answers.texts,
                     (QStringList{"Some files can't be processed because of file extension mismatch.",
                                  "Some files can't be processed because they already exist in the list.",
                                  "Some files can't be processed because their size is less than 256 bytes."}));
        }
        // A drop of links that are no local files does nothing.
        {
            Answers answers;
            one->OnDroppedList({QString()});
            QVERIFY(answers.texts.isEmpty());
        }
        // Neither the refused files nor the empty paths changed the collection.
        QCOMPARE(one->SamplePaths, (QStringList{a, c}));

        one->OnReset();
        QVERIFY(one->SamplePaths.isEmpty());
        QCOMPARE(one->SampleList->count(), 0);
        QVERIFY(one->SampleList->isHidden());
        QVERIFY(!one->DropPicture->isHidden());

        // 40 files dropped on the shown list: the first 32.
        QStringList forty;
        // The numbers are padded to two digits, f00 to f39, and each file has the smallest size
        // accepted.
        for (int i = 0; i < 40; ++i)
            forty << make(QStringLiteral("f%1.bin").arg(i, 2, 10, QLatin1Char('0')), 256);
        // One file alone brings up the list, so that the next drop can land on it instead of on
        // the picture.
        one->OnDroppedList({forty.first()});
        {
            Answers answers;
            // An item view receives its drag events on the viewport, so the drop is sent there.
            DropFiles(one->SampleList->viewport(), forty.mid(1));
            QVERIFY(answers.texts.isEmpty());
        }
        // The limit counts each drop and not the collection: one file was there, 32 of the 39
        // dropped were added, and that makes 33.
        QCOMPARE(one->SamplePaths, forty.mid(0, 33));
        one->OnReset();
        DropFiles(one->DropPicture, forty);
        QCOMPARE(one->SamplePaths, forty.mid(0, 32));
        // f31 is the last of the 32 taken, f00 to f31, and the newest stands on top.
        QCOMPARE(one->SampleList->item(0)->text(), QStringLiteral("f31.bin"));
    }

    // The chooser: the sample way on every opening and after its radio
    // button; a click on a radio button resets its way, also when shown.
    void chooser()
    {
        AddFileTypeWidget *view = Build();
        m_page->show();
        // Simulated mouse clicks need the window on screen, so the test waits for it instead of
        // relying on show alone.
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        KeepPagePicture(QStringLiteral("add_file_type_empty"));
        // The full state of the sample way: radio buttons, first step, second step and manual form
        // are checked together, because switching just some of them would leave two views on top
        // of each other.
        const auto sampleWay = [view]() {
            return view->DonotKnowRadioButton->isChecked() && !view->KnowRadioButton->isChecked()
                   && view->SampleFiles->isVisible() && view->ManualForm->isHidden()
                   && view->SampleFiles->NextStep->isHidden();
        };
        QVERIFY(sampleWay());
        // Fills both steps, files in the first and a size in the second, so that each reset
        // further down has something to clear.
        view->SampleFiles->OnDroppedList(FilesOf(m_samples + QStringLiteral("/png")));
        view->SampleFiles->NextButton->click();
        view->SampleFiles->NextStep->lineEdit->setText(QStringLiteral("77"));

        QTest::mouseClick(view->KnowRadioButton, Qt::LeftButton);
        ManuallyAddHeaderWdgtNew *form = view->ManualForm;
        QVERIFY(form->isVisible() && view->SampleFiles->isHidden() && view->SampleFiles->NextStep->isHidden());
        QVERIFY(view->KnowRadioButton->isChecked() && !view->DonotKnowRadioButton->isChecked());
        QCOMPARE(form->GroupComboBox->currentText(), QStringLiteral("Miscellaneous"));
        form->SoftwareNameLineEdit->setText(QStringLiteral("Typed"));
        form->SizeComboBox->setCurrentIndex(1);
        form->GroupComboBox->setCurrentIndex(2);
        // This button is checked already, so the click does not toggle it. The reset therefore has
        // to follow the click and not a change of state.
        QTest::mouseClick(view->KnowRadioButton, Qt::LeftButton);
        QVERIFY(form->SoftwareNameLineEdit->text().isEmpty());
        QCOMPARE(form->SizeComboBox->currentText(), QStringLiteral("KB"));
        QCOMPARE(form->GroupComboBox->currentText(), QStringLiteral("Miscellaneous"));

        form->HeaderLineEdit->setText(QStringLiteral("01"));
        QTest::mouseClick(view->DonotKnowRadioButton, Qt::LeftButton);
        QVERIFY(sampleWay());
        // The files and the size entered before the detour to the manual form are gone from both
        // steps.
        QCOMPARE(view->SampleFiles->SampleList->count(), 0);
        QCOMPARE(view->SampleFiles->NextStep->lineEdit->text(), QStringLiteral("5"));
        QVERIFY(view->SampleFiles->NextStep->SamplePaths.isEmpty());

        // Leaving on the manual form: the next opening is the sample way,
        // the form emptied.
        QTest::mouseClick(view->KnowRadioButton, Qt::LeftButton);
        form->HeaderLineEdit->setText(QStringLiteral("01"));
        // Leaves the view with the manual form still filled and chosen, then reopens it by its
        // button.
        m_page->ShowSelectFileType();
        m_page->AddFileTypeButton->click();
        QVERIFY(sampleWay());
        QVERIFY(form->HeaderLineEdit->text().isEmpty());
    }

    // A right press on the controls of the view raises the floating
    // windows and changes nothing else.
    void pressesRaise()
    {
        AddFileTypeWidget *view = Build();
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QWidget panel;
        panel.resize(40, 40);
        panel.show();
        // The panel takes the place of a floating window, and the counter watches its events to
        // notice when it is raised.
        gApp.TopWindowList = {{&panel, QPoint(0, 0)}};
        RaiseCounter raises;
        panel.installEventFilter(&raises);
        // Compares the count before and after the click, so each control has to cause a raise of
        // its own and cannot pass on an earlier one.
        const auto press = [&raises](QWidget *control) {
            const int before = raises.count;
            QTest::mouseClick(control, Qt::RightButton);
            return raises.count > before;
        };
        QVERIFY(press(view->KnowRadioButton));
        // The right press on the other radio button did not choose it.
        QVERIFY(view->DonotKnowRadioButton->isChecked());
        QVERIFY(press(view->SampleFiles->AddButton));
        QVERIFY(press(view->SampleFiles->NextButton));
        QVERIFY(view->SampleFiles->isVisible());
        // A left click, because the controls of the second step have to be on screen for the
        // presses that follow.
        view->SampleFiles->NextButton->click();
        QVERIFY(press(view->SampleFiles->NextStep->BackButton));
        // The combo box is editable, so a press on it lands on the line edit inside; that is the
        // widget to be tested.
        QVERIFY(press(view->SampleFiles->NextStep->comboBox->lineEdit()));
        QVERIFY(view->SampleFiles->NextStep->isVisible());
        ManuallyAddHeaderWdgtNew *form = ManualForm();
        QVERIFY(press(form->HeaderLineEdit));
        QVERIFY(press(form->GroupComboBox->lineEdit()));
        QVERIFY(press(form->AddFileButton));
        // The press on the add button did not add a type, which would have opened the tables.
        QVERIFY(!ShowsTables());
    }

    // Photo edition: its three groups, "Audio" writing 5, "Photos" first.
    void photoEdition()
    {
        // Has to come before Build, which sees the changed product and makes a new page for it.
        m_env->UseEdition(ProductPhotoRecovery, 0, false);
        Build();
        ManuallyAddHeaderWdgtNew *form = ManualForm();
        QCOMPARE(form->GroupComboBox->count(), 3);
        QCOMPARE(form->GroupComboBox->currentText(), QStringLiteral("Photos"));
        // Index 1 is Audio in this edition, and the stored group must still be GroupAudio: the
        // index has to be translated and not written as it is.
        Fill(form, QStringLiteral("Sound"), QStringLiteral("snd"), 1, QStringLiteral("5"), QStringLiteral("KB"),
             QStringLiteral("0a 0b 0c"), QStringLiteral("0"));
        Answers answers;
        QVERIFY(form->AddNewHeader());
        QCOMPARE(int(gApp.AllHeaderList.back().group), int(GroupAudio));
        QVERIFY(RowOfId(m_page->SelectView->Table(Section::Audio), kFirstUserTypeId) >= 0);
    }

    // A language change keeps the way shown and what the form holds, but
    // for the name and the combo boxes; a theme change the pictures of the
    // theme's folder. (The widths per language: tst_file_type_page.)
    void languageAndThemes()
    {
        AddFileTypeWidget *view = Build();
        ManuallyAddHeaderWdgtNew *form = ManualForm();
        form->HeaderLineEdit->setText(QStringLiteral("01"));
        form->SoftwareNameLineEdit->setText(QStringLiteral("Typed"));
        // Moves the unit off its first entry, so that the refilled combo box can be told from an
        // untouched one.
        form->SizeComboBox->setCurrentIndex(1);
        SetLanguageFlags(LanguageDE);
        // The event is sent to the view by hand; the changed name and combo boxes of the form show
        // that it is passed on to the children.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(view, &change);
        // The radio button gets a width of its own for the language, and 230 is the German one.
        QCOMPARE(view->KnowRadioButton->width(), 230);
        QVERIFY(form->isVisible());
        // The language change empties the name and refills the combo boxes
        // (each on its first entry); the other fields stay.
        QCOMPARE(form->HeaderLineEdit->text(), QStringLiteral("01"));
        QVERIFY(form->SoftwareNameLineEdit->text().isEmpty());
        QCOMPARE(form->GroupComboBox->currentIndex(), 0);
        QCOMPARE(form->SizeComboBox->currentText(), QStringLiteral("KB"));
        KeepPagePicture(QStringLiteral("add_file_type_manual"));
        for (quint8 theme : {ThemeLight, ThemeVibrant}) {
            // Set before the Apply calls, which are made one by one here and pick their pictures
            // by the current theme.
            gApp.Theme = theme;
            view->ApplyThemeBackground();
            view->ApplyThemeRadioButtons();
            // The folder of ThemeVibrant is called "Rainbow", so the name of the theme cannot be
            // used to build the path.
            const QString folder = theme == ThemeLight ? QStringLiteral("/Light/") : QStringLiteral("/Rainbow/");
            view->SampleFiles->ApplyThemeButtons();
            form->ApplyThemeLineEdits();
            form->ApplyThemeComboBoxes();
            QVERIFY(view->KnowRadioButton->styleSheet().contains(folder + QStringLiteral("img_RadioButtonOn.png")));
            // The Reset button differs in the file name as well as in the folder: the two themes
            // use differently named pictures for it.
            QVERIFY(view->SampleFiles->ResetButton->styleSheet().contains(
                folder + (theme == ThemeLight ? QStringLiteral("img_Reset.png") : QStringLiteral("img_Remove.png"))));
            const QString border = theme == ThemeLight ? QStringLiteral("#444444") : QStringLiteral("#91818D");
            QVERIFY(form->HeaderLineEdit->styleSheet().contains(border));
            QVERIFY(form->GroupComboBox->styleSheet().contains(border));
            QVERIFY(!view->BackgroundLabel->pixmap(Qt::ReturnByValue).isNull());
            QVERIFY(form->isVisible());
        }
    }

    // Before CAF is added the FAT reader's signature scan of a volume whose
    // two CAF sounds mcopy wrote and mdel deleted finds no sound; after it
    // is added from samples, it finds both as the new type where istat
    // says they start, with the bytes mcopy wrote.
    void cafFoundByTheFatScan()
    {
        AddFileTypeWidget *view = Build();
        const QString image = m_samples + QStringLiteral("/caf.img");
        // Read from lines holding a sector and a size separated by a blank. Empty lines, such as
        // the one behind the last line break, are skipped.
        QMap<quint64, qint64> starts; // sector -> size, from istat
        for (const QByteArray &line : ReadAll(m_samples + QStringLiteral("/caf.sectors")).split('\n')) {
            if (!line.isEmpty())
                starts.insert(line.split(' ').value(0).toULongLong(), line.split(' ').value(1).toLongLong());
        }
        // The first 64 characters of each line are the SHA-256 in hex. As a set they can be
        // compared without knowing which sound lies at which sector.
        QSet<QByteArray> sums;
        for (const QByteArray &line : ReadAll(m_samples + QStringLiteral("/caf.sha256")).split('\n')) {
            if (!line.isEmpty())
                sums.insert(line.left(64));
        }
        // Also makes sure that the two sounds differ: equal contents would leave one sum and could
        // hide that a sound was missed.
        QCOMPARE(sums.size(), 2);
        // Without sectors from istat the checks of places and contents are skipped, while the one
        // on two names in the "caf" folder still holds.
        if (starts.isEmpty())
            qWarning("istat gave no sectors: the sounds' places are not checked");

        // The scan before the type is added shows that the later finds come from the new type and
        // not from a built-in one.
        QMap<quint64, QString> found = FatSignatureScan(image);
        QStringList names = found.values();
        QVERIFY2(!names.join(' ').contains(QLatin1String(".caf")), qPrintable(names.join(' ')));

        view->SampleFiles->OnDroppedList(FilesOf(m_samples + QStringLiteral("/caf")));
        view->SampleFiles->NextButton->click();
        {
            Answers answers;
            QVERIFY(view->SampleFiles->NextStep->AddNewHeaderAdvancedWay());
        }
        // Same image, same scan; the list of types is the one thing that changed in between.
        found = FatSignatureScan(image);
        names.clear();
        // Joined as "sector:folder/name", so that one pattern can check all three parts and a
        // failure shows them together.
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            names << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
        // Filed in the folder of the new type's extension.
        QCOMPARE(names.filter(QRegularExpression(QStringLiteral("^[0-9]+:caf/[0-9]+\\.caf$"))).size(), 2);
        QFile bytes(image);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        QSet<QByteArray> foundSums;
        for (auto it = starts.cbegin(); it != starts.cend(); ++it) {
            // A found file is named after its first sector, so key and name must agree. A sector
            // at which nothing was found gives an empty string and fails here.
            QVERIFY2(found.value(it.key()) == QStringLiteral("caf/%1.caf").arg(it.key()), qPrintable(names.join(' ')));
            // Sectors are 512 bytes. The bytes are read straight from the image, with the size
            // istat gives, because the scan result kept here holds no sizes.
            QVERIFY(bytes.seek(qint64(it.key()) * 512));
            foundSums.insert(QCryptographicHash::hash(bytes.read(it.value()), QCryptographicHash::Sha256).toHex());
        }
        // Compared as sets, so the order of the sounds on the volume does not matter.
        if (!starts.isEmpty())
            QCOMPARE(foundSums, sums);
    }
};

// Makes the application object and runs the slots. The include after it is needed because the
// class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestAddFileType)
#include "tst_add_file_type.moc"
