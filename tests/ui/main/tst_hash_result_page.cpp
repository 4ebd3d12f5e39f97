// The hash result page in a real main window of the forensic edition,
// offscreen: files listed on Create Hash, Continue, the worker's values in
// the page's columns and details equal to md5sum, sha256sum and openssl, the
// list of every value, Stop, Back and Close with their questions and the
// notices that refuse them while hashing runs.
#include "MainTestSupport.h"
#include "ProgramOutput.h"
#include "core/window/MainWindowPage.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "ui/kit/CustomBrowseButton.h"
#include "ui/kit/KitButtons.h"
#include "core/SizeOfDrive.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidgetItem>

#include <atomic>

namespace {

// Answers the modal dialogs as they come, in order ("yes", "no" or "ok"),
// and keeps each one's object name and text.
class DialogAnswers : public QObject
{
public:
    // A modal dialog keeps its caller waiting in a loop of its own. The timer goes on firing in
    // that loop, every 20 ms, and so can answer from within; the object must therefore exist
    // before the step that opens the dialog.
    explicit DialogAnswers(QStringList answers) : m_answers(std::move(answers))
    {
        m_timer.setInterval(20);
        // The timer is a member, so the connection ends with this object and the lambda cannot run
        // on a dead one.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }
    // Tests wait on the size of this list to learn that a dialog has come and been answered.
    QStringList seen; // "ObjectName: text"

private:
    void Answer()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // With no answers left a further dialog stays open and is not recorded; a test has to list
        // as many answers as it expects dialogs.
        if (!dialog || m_answers.isEmpty())
            return;
        QString text;
        for (QTextEdit *edit : dialog->findChildren<QTextEdit *>())
            text += edit->toPlainText();
        // simplified() turns line breaks and runs of blanks into single blanks, so a sentence is
        // found however the dialog wraps it. The entry is made before the button is pressed, so
        // whatever the click runs already finds this dialog counted.
        seen << dialog->objectName() + QStringLiteral(": ") + text.simplified();
        const QString answer = m_answers.takeFirst();
        // Any answer other than "yes" or "no" means the OK button.
        const char *button = answer == QLatin1String("yes") ? "YesButton" : answer == QLatin1String("no") ? "NoButton" : "OkButton";
        // If the wanted button is absent or hidden, the dialog is closed with result 0, so that
        // the test does not hang.
        if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(button)); b && b->isVisible())
            b->click();
        else
            dialog->done(0);
    }
    QStringList m_answers;
    QTimer m_timer;
};

// A file the worker reads only once the test lets it: the job stays under
// way while the test presses buttons.
class HeldFile : public QFile
{
public:
    // The semaphore and the flag belong to the test function and are only pointed to; they have to
    // outlive the job.
    HeldFile(const QString &path, QSemaphore *go, std::atomic<bool> *entered) : QFile(path), m_go(go), m_entered(entered) {}

protected:
    // Called on the worker's thread. The first read reports that the worker has arrived and then
    // blocks until the test releases a permit; later reads of the same file pass straight through.
    // Each file takes one permit.
    qint64 readData(char *data, qint64 max) override
    {
        if (!m_waited) {
            *m_entered = true;
            m_go->acquire();
            m_waited = true;
        }
        return QFile::readData(data, max);
    }

private:
    QSemaphore *m_go;
    // Atomic because the worker's thread sets it while the test's thread polls it.
    std::atomic<bool> *m_entered;
    bool m_waited = false;
};

// The value an outside program finds, in the upper case the page uses. "SHA3-384(a.txt)= 0ab1" is
// cut after ")= ", and "0ab1  a.txt" at the first blank; both give "0AB1".
QString Sum(const QString &tool, const QStringList &args, const QString &path)
{
    const QString out = RunProgram(tool, args + QStringList{path});
    if (out.contains(QLatin1String(")= ")))
        return out.section(QLatin1String(")= "), 1).trimmed().toUpper();
    return out.section(QLatin1Char(' '), 0, 0).toUpper();
}

} // namespace

// The environment and the files are made once, the main window anew for each test by Build().
// closeEndsTheProgram() has to stay the last slot.
class TestHashResultPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void valuesInColumns_data();
    void valuesInColumns();
    void stopAsksFirst();
    void backAndCloseWhileHashing();
    void backStartsAnew();
    void closeEndsTheProgram();

private:
    MainWindow *Build();
    // Lists `paths` on Create Hash and presses Continue; the page is shown
    // and hashing has begun.
    ForensicHashResultWdgt *Continue(const QStringList &paths);
    QString P(const char *name) const { return m_dir.path() + QLatin1Char('/') + QString::fromUtf8(name); }
    void Write(const char *name, const QByteArray &bytes);

    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;
    QTemporaryDir m_dir;
};

void TestHashResultPage::initTestCase()
{
    m_env = new MainWindowEnvironment;
    QVERIFY(m_dir.isValid());
    // No bytes at all: an empty file still has hash values and must get its row.
    Write("empty.bin", {});
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char(i * 7 + i / 256));
    Write("data.bin", bytes);
    Write("отчёт.txt", "Bericht über den Fall\n");
}

void TestHashResultPage::Write(const char *name, const QByteArray &bytes)
{
    QFile f(P(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is flushed and closed when f goes out of scope, so the content is on disk once
    // Write() returns.
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

void TestHashResultPage::cleanup()
{
    // The results are freed through the page, so this has to come before the window is given up.
    if (m_window)
        m_window->ForensicHashResultPage->FreeHashResultList();
    MainWindowEnvironment::Forget(m_window);
    // A test that failed half-way can leave a stop request or a busy mark behind, which would
    // reach into the next test.
    gApp.ScanStopRequested = 0;
    gApp.WorkerBusy = 0;
    gApp.PageTransitionBusy = false;
}

MainWindow *TestHashResultPage::Build()
{
    // The edition comes first, so the window is built for it.
    m_env->UseEdition(ProductDataRecovery, 6, false);
    m_window = new MainWindow;
    m_window->show();
    return m_window;
}

ForensicHashResultWdgt *TestHashResultPage::Continue(const QStringList &paths)
{
    MainWindow *window = m_window;
    ForensicCalculateHashWdgt *hash = window->ForensicCalculateHashPage;
    // Stands in for the file dialog. The paths are captured by value because the page calls this
    // later.
    hash->m_askFiles = [paths](QWidget *) { return paths; };
    window->ShowForensicCalculateHashPage();
    // QTRY_VERIFY returns nothing on failure, which a function with a result cannot do; the lambda
    // gives it a void function to leave. A failure is still recorded, but Continue() then runs on.
    [&] { QTRY_VERIFY(window->CurrentPage == PageForensicCalculateHash && !gApp.PageTransitionBusy); }();
    hash->SelectFilesButton->click();
    // The same bar button means Continue on this page; the wait below ends when the result page is
    // in place.
    window->ScanBar->m_pActionButton->click();
    [&] { QTRY_VERIFY(window->CurrentPage == PageForensicHashResult && !gApp.PageTransitionBusy); }();
    return window->ForensicHashResultPage;
}

void TestHashResultPage::valuesInColumns_data()
{
    QTest::addColumn<QList<quint8>>("codes");
    QTest::addColumn<QString>("secondTitle");
    QTest::newRow("MD5 + SHA256") << QList<quint8>{2, 5} << QStringLiteral("  SHA256");
    // The page has two value columns, so the third algorithm may show only in the record's own
    // list.
    QTest::newRow("three: the third only in the list") << QList<quint8>{2, 5, 9} << QStringLiteral("  SHA256");
    // Two blanks are the margin before a title; with one algorithm no name follows them.
    QTest::newRow("one: the second column empty") << QList<quint8>{2} << QStringLiteral("  ");
}

void TestHashResultPage::valuesInColumns()
{
    QFETCH(QList<quint8>, codes);
    QFETCH(QString, secondTitle);
    Build();
    // Chosen before Continue(), which starts the hashing.
    gApp.HashAlgorithmList = codes;
    DialogAnswers answers({"ok"});
    // data.bin twice: two rows, two records.
    const QStringList files = {P("empty.bin"), P("data.bin"), P("отчёт.txt"), P("data.bin")};
    ForensicHashResultWdgt *page = Continue(files);
    // The completion notice marks the end of the job; only after it are the rows and records
    // complete.
    QTRY_COMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen.first().contains(QLatin1String("Hash generation complete.")), qPrintable(answers.seen.first()));

    QTreeWidgetItem *header = page->ResultList->headerItem();
    QCOMPARE(header->text(ForensicHashResultWdgt::ColumnFirst), QStringLiteral("  MD5"));
    QCOMPARE(header->text(ForensicHashResultWdgt::ColumnSecond), secondTitle);
    QCOMPARE(page->ResultList->topLevelItemCount(), files.size());
    QCOMPARE(page->Results().Size(), files.size());
    for (int row = 0; row < files.size(); ++row) {
        QTreeWidgetItem *item = page->ResultList->topLevelItem(row);
        const QString &path = files.at(row);
        QCOMPARE(item->text(ForensicHashResultWdgt::ColumnPath), path);
        QCOMPARE(item->text(ForensicHashResultWdgt::ColumnName), QFileInfo(path).fileName());
        const QString md5 = Sum(QStringLiteral("md5sum"), {}, path);
        const QString sha = Sum(QStringLiteral("sha256sum"), {}, path);
        QCOMPARE(item->text(ForensicHashResultWdgt::ColumnFirst), md5);
        // With a single algorithm the second cell must be empty, not a repeated MD5.
        QCOMPARE(item->text(ForensicHashResultWdgt::ColumnSecond), codes.size() > 1 ? sha : QString());
        const HashResultRecord &record = page->Results().At(row);
        QCOMPARE(record.path, path);
        QCOMPARE(record.displayPath, QStringLiteral("This PC/") + path);
        QCOMPARE(record.values.size(), codes.size());
        if (codes.size() == 3) {
            // Values are kept in the order the algorithms were chosen, so index 2 holds code 9,
            // which openssl checks as SHA3-384.
            QCOMPARE(record.values.at(2).code, quint8(9));
            QCOMPARE(QString::fromLatin1(record.values.at(2).hex), Sum(QStringLiteral("openssl"), {"dgst", "-sha3-384"}, path));
        }
    }
    // Both records have the same path; the file number is what tells them apart.
    QVERIFY(page->Results().At(1).fileNumber != page->Results().At(3).fileNumber);

    // The first row's details; the Save look on the bar.
    QTableWidget *details = page->DetailsTable;
    QVERIFY(details->isVisible());
    // Three rows about the file, then at most two values: 4 rows for one algorithm, 5 for two and
    // also for three.
    QCOMPARE(details->rowCount(), 3 + qMin(2, codes.size()));
    QCOMPARE(details->item(1, 1)->text(), files.first());
    QCOMPARE(details->item(3, 0)->text(), QStringLiteral("MD5: "));
    QCOMPARE(details->item(3, 1)->text(), Sum(QStringLiteral("md5sum"), {}, files.first()));
    QCOMPARE(m_window->ScanBar->GetMode(), 23);
    QVERIFY(page->HasHashResults());
    QVERIFY(page->BackButton->isEnabled());
    KeepPicture(m_window->grab().toImage(), QStringLiteral("hash_result_%1").arg(codes.size()));

    // A click on another row shows its details.
    page->OnItemClicked(page->ResultList->topLevelItem(1), 0);
    QCOMPARE(details->item(1, 1)->text(), P("data.bin"));
    // Row 2 is the size, here that of the 300000 bytes written in initTestCase().
    QCOMPARE(details->item(2, 1)->text(), SizeOfDrive(300000));
}

void TestHashResultPage::stopAsksFirst()
{
    Build();
    gApp.HashAlgorithmList = {2, 5};
    QSemaphore go;
    std::atomic<bool> entered{false};
    // Has to be set before Continue(), as the worker opens its first file soon after. The lambda
    // runs for the worker and returns no device when the file cannot be opened.
    m_window->ForensicHashResultPage->Worker().SetFileOpener([&](const QString &path) -> std::unique_ptr<QIODevice> {
        auto f = std::make_unique<HeldFile>(path, &go, &entered);
        if (!f->open(QIODevice::ReadOnly))
            return nullptr;
        return f;
    });
    ForensicHashResultWdgt *page = Continue({P("data.bin"), P("отчёт.txt")});
    // From here the worker is stuck inside the first file, so the stop is sure to fall in the
    // middle of one.
    QTRY_VERIFY(entered.load());
    {
        // The block ends this answerer before the next begins; two of them would compete for the
        // same dialog.
        DialogAnswers answers({"no"});
        m_window->ScanBar->StopButtonOnOther->click();
        QTRY_COMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().contains(QLatin1String("Do you wish to abort the hashing process?")));
        // After "no" nothing may be requested, or the job would end all the same.
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    }
    DialogAnswers answers({"yes", "ok"});
    m_window->ScanBar->StopButtonOnOther->click();
    QTRY_COMPARE(answers.seen.size(), 1);
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(1));
    // Released only now that the request is set, so the first file meets it when its read goes on.
    // Four permits are more than the two files can use.
    go.release(4);
    QTRY_COMPARE(answers.seen.size(), 2);
    QVERIFY2(answers.seen.last().contains(QLatin1String("Hash generation process aborted.")), qPrintable(answers.seen.last()));
    // Nothing of the file the stop fell in; the Save look all the same.
    QCOMPARE(page->Results().Size(), 0);
    QCOMPARE(m_window->ScanBar->GetMode(), 23);
    // The request is taken back once the job has ended; left at 1 it would stop the next run.
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
}

void TestHashResultPage::backAndCloseWhileHashing()
{
    Build();
    gApp.HashAlgorithmList = {2};
    QSemaphore go;
    std::atomic<bool> entered{false};
    m_window->ForensicHashResultPage->Worker().SetFileOpener([&](const QString &path) -> std::unique_ptr<QIODevice> {
        auto f = std::make_unique<HeldFile>(path, &go, &entered);
        if (!f->open(QIODevice::ReadOnly))
            return nullptr;
        return f;
    });
    ForensicHashResultWdgt *page = Continue({P("data.bin")});
    QTRY_VERIFY(entered.load());
    // Two refusals and, at the end, the completion notice.
    DialogAnswers answers({"ok", "ok", "ok"});
    page->OnBackPage();
    page->ConfirmClose();
    // No waiting needed: both calls return only after their dialog has been answered.
    QCOMPARE(answers.seen.size(), 2);
    QVERIFY2(answers.seen.at(0).contains(QLatin1String("You need to abort process to go back.")), qPrintable(answers.seen.at(0)));
    QVERIFY2(answers.seen.at(1).contains(QLatin1String("Please halt the current process to Exit.")), qPrintable(answers.seen.at(1)));
    QCOMPARE(m_window->CurrentPage, int(PageForensicHashResult));
    QVERIFY(!m_window->QuitRequested);
    // The refusals must not have harmed the job: let go, it finishes and delivers its one record.
    go.release(4);
    QTRY_COMPARE(answers.seen.size(), 3);
    QCOMPARE(page->Results().Size(), 1);
}

void TestHashResultPage::backStartsAnew()
{
    Build();
    gApp.HashAlgorithmList = {2, 5};
    {
        DialogAnswers answers({"ok"});
        Continue({P("data.bin"), P("empty.bin")});
        QTRY_COMPARE(answers.seen.size(), 1);
    }
    ForensicHashResultWdgt *page = m_window->ForensicHashResultPage;
    {
        // One answerer for both presses: the first "no" keeps the two results, the second press
        // gets "yes".
        DialogAnswers answers({"no", "yes"});
        page->BackButton->click();
        QTRY_COMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().contains(QLatin1String("Hash result will be lost")));
        QCOMPARE(page->Results().Size(), 2);
        page->BackButton->click();
        QTRY_COMPARE(answers.seen.size(), 2);
    }
    // The page changes through a transition, so the lists are checked only after it has ended.
    QTRY_VERIFY(m_window->CurrentPage == PageForensicCalculateHash && !gApp.PageTransitionBusy);
    QCOMPARE(page->Results().Size(), 0);
    QCOMPARE(page->ResultList->topLevelItemCount(), 0);
    // Create Hash kept its list; a new run starts from nothing.
    QCOMPARE(m_window->ForensicCalculateHashPage->GetFilePaths().size(), 2);
    DialogAnswers answers({"ok"});
    // Were the file dialog asked for again, it would add nothing; the new run can only use the two
    // files the page kept.
    m_window->ForensicCalculateHashPage->m_askFiles = [](QWidget *) { return QStringList(); };
    m_window->ScanBar->m_pActionButton->click();
    QTRY_COMPARE(answers.seen.size(), 1);
    QCOMPARE(page->ResultList->topLevelItemCount(), 2);
    QCOMPARE(page->Results().Size(), 2);
    // The unsigned form of -3, that is 4294967293. After two files in the first run this fits
    // numbers that count on downwards, rather than starting again with the new run.
    QCOMPARE(page->Results().At(0).fileNumber, quint32(-3));
}

// Last: the program's end leaves no event loop to run.
void TestHashResultPage::closeEndsTheProgram()
{
    Build();
    gApp.HashAlgorithmList = {2};
    {
        DialogAnswers answers({"ok"});
        Continue({P("empty.bin")});
        QTRY_COMPARE(answers.seen.size(), 1);
    }
    ForensicHashResultWdgt *page = m_window->ForensicHashResultPage;
    {
        DialogAnswers answers({"no"});
        // Run from the event loop, as a user's close would be. With the page as context the call
        // is dropped if the page is gone.
        QTimer::singleShot(0, page, [page] { page->ConfirmClose(); });
        QTRY_COMPARE(answers.seen.size(), 1);
        QVERIFY(!m_window->QuitRequested);
        // "No" leaves both the program and the results as they were.
        QCOMPARE(page->Results().Size(), 1);
    }
    DialogAnswers answers({"yes"});
    QTimer::singleShot(0, page, [page] { page->ConfirmClose(); });
    QTRY_COMPARE(answers.seen.size(), 1);
    QTRY_VERIFY(m_window->QuitRequested);
    // Quitting frees the results too, not only the way back to Create Hash.
    QCOMPARE(page->Results().Size(), 0);
}

QTEST_MAIN(TestHashResultPage)
#include "tst_hash_result_page.moc"
