// Saving a repair run's results into the chosen folder: the saved tree is
// the work folder's (find and sha256sum agree), the folder and file-exists
// answers act as the dialogs' buttons do, typed names cannot leave the
// output folder, and a link planted in the destination is never written
// through.
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/engine/SaveResults.h"

#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A question answered by the test, as the dialog's buttons would.
class ScriptedQuestion : public RepairQuestion
{
public:
    // The answers are used up from the front, one for each Ask(). Each has the form "word" or
    // "word:typed text".
    explicit ScriptedQuestion(QStringList answers) : answers_(std::move(answers)) {}
    void Ask() override
    {
        ++asked;
        // When the answers run out, the question acts as closed. That word matches no branch
        // below, so no flag changes and the caller meets the state of a dialog dismissed without a
        // choice.
        const QString answer = answers_.isEmpty() ? QStringLiteral("closed") : answers_.takeFirst();
        // "rename:a.jpg" splits into the word "rename" and the typed text "a.jpg". Without a
        // colon, or with nothing behind it, the typed text is empty, which is how the rows test an
        // empty name.
        const QString word = answer.section(QLatin1Char(':'), 0, 0);
        const QString typed = answer.section(QLatin1Char(':'), 1);
        // the folder question
        if (word == QLatin1String("folder-rename")) {
            // The flags are the only answer the engine gets, as Ask() returns nothing. Both the
            // flag and the typed name must therefore be set before it returns.
            RepairState::FolderRenamed = 1;
            RepairState::OutputFolderName = typed;
        } else if (word == QLatin1String("folder-overwrite")) {
            RepairState::FolderRenamed = 0;
            RepairState::FolderOverwrite = 1;
        } else if (word == QLatin1String("folder-cancel")) {
            RepairState::FolderCancelled = 1;
        }
        // the file-exists question
        else if (word == QLatin1String("rename")) {
            RepairState::RenameToName = typed;
            RepairState::RenameOnce = 1;
        } else if (word == QLatin1String("overwrite")) {
            RepairState::OverwriteOnce = 1;
        } else if (word == QLatin1String("skip")) {
            RepairState::SkipOnce = 1;
        } else if (word == QLatin1String("rename-all")) {
            RepairState::RenameAll = 1;
        } else if (word == QLatin1String("overwrite-all")) {
            RepairState::OverwriteAll = 1;
        } else if (word == QLatin1String("skip-all")) {
            // Skip All sets the flag for the present file as well as the one for later files,
            // whereas Rename All and Overwrite All set only their own.
            RepairState::SkipAll = 1;
            RepairState::SkipOnce = 1;
        }
    }
    // Counts the calls, answered or not, so a test can tell that a question was never put or was
    // put only once.
    int asked = 0;

private:
    QStringList answers_;
};

QByteArray Sha(const QString &path)
{
    // A file that cannot be opened gives an empty array, not the hash of empty content, so an
    // absent copy never matches a source file that is there.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                       : QByteArray();
}

bool Write(const QString &path, const QByteArray &bytes)
{
    // Makes the parent folders first, so callers can name files in subfolders that do not exist
    // yet. A short write counts as a failure.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `find -type f | sort` and `sha256sum` of every file, relative to folder.
QStringList Listing(const QString &folder)
{
    QStringList lines;
    // bash takes the argument behind the script as $0, hence the "-", and the folder arrives as
    // $1, where quoting keeps odd characters intact. Changing into the folder makes the paths
    // relative, so two trees can be compared. The C locale fixes the sort order, and splitting at
    // newlines alone keeps "Thumbnail Repaired" in one piece.
    const QString found = RunProgram(QStringLiteral("bash"),
                                     {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . -type f | LC_ALL=C sort "
                                                                           "| xargs -d '\\n' sha256sum"),
                                      QStringLiteral("-"), folder});
    for (const QString &line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line;
    return lines;
}

// Ends in a slash, so a file name can be appended directly.
const QString kThumbs = QStringLiteral("Thumbnail Repaired/");

} // namespace

// The work folder is filled once and only read from afterwards, so all tests can share it. The
// chosen folder and the two scripted questions are new for every data row. Results are saved
// between BeginSavingResults and EndSavingResults, with RepairState carrying the answers.
class TestSaveResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { RepairState::Reset(); }
    void savedTreeIsTheWorkFolder();
    void folderQuestion_data();
    void folderQuestion();
    void fileQuestion_data();
    void fileQuestion();
    void plantedLinks_data();
    void plantedLinks();

private:
    // The work folder as the writers leave it; the result names with their
    // input suffix.
    QVector<QPair<QString, QString>> results_;
    QTemporaryDir fixtures_;
    QTemporaryDir work_;
    std::unique_ptr<QTemporaryDir> chosen_;
    // Plain pointers for looking at the counters. RepairState owns the questions, so these are
    // good only until the dialogs there are replaced or released.
    ScriptedQuestion *folderQuestion_ = nullptr;
    ScriptedQuestion *fileQuestion_ = nullptr;

    // Replaces both questions at once. The plain pointers are taken before the moves, because the
    // unique pointers are null afterwards. It must run before BeginSavingResults, which may
    // already ask about the folder.
    void Answer(const QStringList &folder, const QStringList &file)
    {
        auto f = std::make_unique<ScriptedQuestion>(folder);
        auto g = std::make_unique<ScriptedQuestion>(file);
        folderQuestion_ = f.get();
        fileQuestion_ = g.get();
        RepairState::FolderExistDialog = std::move(f);
        RepairState::FileExistDialog = std::move(g);
    }
    QString Chosen(const QString &name = QString()) const { return chosen_->filePath(name); }
};

void TestSaveResults::initTestCase()
{
    // Pictures from cjpeg and a HEIC file from heif-enc.
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_heic_units.sh"), {fixtures_.path()}, 60000, &error),
             qPrintable(error));
    // The seed changes both colour and quality, so every photo has bytes of its own and a copy of
    // the wrong file shows up in its hash. Seed 1 gives hue 40 and quality 71, seed 5 hue 200 and
    // quality 75. If cjpeg fails, the result is empty.
    auto jpeg = [&](int seed) {
        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(seed * 40 % 360, 200, 200));
        const QString ppm = fixtures_.filePath(QStringLiteral("p%1.ppm").arg(seed));
        picture.save(ppm, "PPM");
        int code = -1;
        QProcess p;
        p.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QString::number(70 + seed), ppm});
        p.waitForFinished(30000);
        code = p.exitCode();
        return code == 0 ? p.readAllStandardOutput() : QByteArray();
    };
    const QString w = work_.path();
    // JPEG results carry a leading slash, the HEIC result does not. The thumbnails are listed
    // without their folder, so the code that saves them has to work out from the name that they
    // belong in "Thumbnail Repaired". The suffix is the input's and may differ in case from the
    // result's.
    results_ = {{"/IMG.JPG", "JPG"},
                {"/IMG_[T1].jpg", "JPG"},
                {"/IMG_[T3].jpg", "JPG"},
                {"/IMG_[T4].jpg", "JPG"},
                {"photo.heic", "HEIC"},
                {"/a.jpg", "jpg"}};
    QVERIFY(Write(w + "/IMG.JPG", jpeg(1)));
    QVERIFY(Write(w + "/" + kThumbs + "IMG_[T1].jpg", jpeg(2)));
    QVERIFY(Write(w + "/" + kThumbs + "IMG_[T3].jpg", jpeg(3)));
    QVERIFY(Write(w + "/" + kThumbs + "IMG_[T4].jpg", jpeg(4)));
    QVERIFY(Write(w + "/HEIC_Repaired/photo.heic", Read(fixtures_.filePath(QStringLiteral("container.heic")))));
    QVERIFY(Write(w + "/a.jpg", jpeg(5)));
    // Catches tools that failed without a word: an empty JPEG or HEIC file would be written
    // without complaint and would later compare equal to its empty copy.
    for (const QString f : {"IMG.JPG", "Thumbnail Repaired/IMG_[T4].jpg", "HEIC_Repaired/photo.heic"})
        QVERIFY2(Read(w + "/" + f).size() > 100, qPrintable(f));
}

void TestSaveResults::init()
{
    RepairState::Reset();
    RepairState::WorkFolder = work_.path();
    chosen_ = std::make_unique<QTemporaryDir>();
    // Empty scripts by default, set after the reset. A test that expects no question can then
    // check `asked`, and an unexpected question is counted rather than met by a null dialog.
    Answer({}, {});
}

void TestSaveResults::savedTreeIsTheWorkFolder()
{
    // The chosen folder is empty, so the output folder is made without asking.
    QVERIFY(BeginSavingResults(Chosen()));
    QCOMPARE(folderQuestion_->asked, 0);
    for (const auto &[name, suffix] : results_)
        QVERIFY2(CopyResultToDestination(name, suffix), qPrintable(name));
    EndSavingResults();
    // Each line holds a hash and a relative path, so this one comparison covers content, names and
    // subfolders. The count below makes sure that the lists are not equal merely because both are
    // empty.
    QCOMPARE(Listing(Chosen(QStringLiteral("RepairedFiles"))), Listing(work_.path()));
    QCOMPARE(Listing(work_.path()).size(), results_.size());
}

void TestSaveResults::folderQuestion_data()
{
    QTest::addColumn<QString>("chosenName"); // a folder inside the temporary one; "" itself
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("proceeds");
    // Compared character for character, so the doubled slashes belong to the expected value: they
    // appear where the folder was there already, and a newly made or refused one has single
    // slashes.
    QTest::addColumn<QString>("destination"); // DestinationFolder after, relative to the chosen folder
    QTest::addColumn<QString>("savedIn");     // where IMG.JPG lands, relative
    QTest::newRow("missing: made, no question") << "" << false << "" << true << "/RepairedFiles/"
                                                << "RepairedFiles";
    // A typed name does not replace the name RepairedFiles. It makes a folder Set2 beside the old
    // one, and the results go into a RepairedFiles folder inside that.
    QTest::newRow("present, Rename Set2") << "" << true << "folder-rename:Set2" << true << "//Set2//"
                                          << "Set2/RepairedFiles";
    QTest::newRow("present, Overwrite: reused") << "" << true << "folder-overwrite" << true << "//RepairedFiles//"
                                                << "RepairedFiles";
    QTest::newRow("present, Cancel") << "" << true << "folder-cancel" << false << "/RepairedFiles/" << "";
    // Closing the question is not a cancel: with no flag set, saving goes on into the folder that
    // exists, just as for Overwrite.
    QTest::newRow("present, closed without answer") << "" << true << "closed" << true << "//RepairedFiles//"
                                                    << "RepairedFiles";
    // This and the next two rows type something that is not a plain folder name. Each must end
    // like Cancel, with nothing made outside or beside the existing folder.
    QTest::newRow("Rename to ..: cancelled") << "" << true << "folder-rename:.." << false << "/RepairedFiles/" << "";
    QTest::newRow("Rename to a path: cancelled") << "" << true << "folder-rename:../up" << false << "/RepairedFiles/"
                                                 << "";
    QTest::newRow("Rename to nothing: cancelled") << "" << true << "folder-rename:" << false << "/RepairedFiles/"
                                                  << "";
    QTest::newRow("Cyrillic chosen folder") << "Фотографии" << false << "" << true << "/RepairedFiles/"
                                            << "RepairedFiles";
    QTest::newRow("Rename to Chinese") << "" << true << "folder-rename:照片" << true << "//照片//"
                                       << "照片/RepairedFiles";
}

void TestSaveResults::folderQuestion()
{
    QFETCH(QString, chosenName);
    QFETCH(bool, exists);
    QFETCH(QString, answer);
    QFETCH(bool, proceeds);
    QFETCH(QString, destination);
    QFETCH(QString, savedIn);
    const QString chosen = chosenName.isEmpty() ? Chosen() : Chosen(chosenName);
    QVERIFY(QDir().mkpath(chosen));
    if (exists)
        QVERIFY(QDir().mkpath(chosen + QStringLiteral("/RepairedFiles")));
    Answer(answer.isEmpty() ? QStringList() : QStringList{answer}, {});

    QCOMPARE(BeginSavingResults(chosen), proceeds);
    // The question is put once if the folder exists and not at all otherwise. A refused name does
    // not lead to a second question.
    QCOMPARE(folderQuestion_->asked, exists ? 1 : 0);
    QCOMPARE(RepairState::DestinationFolder, chosen + destination);
    QVERIFY(QFileInfo(chosen + destination).isDir());
    // After a refusal the chosen folder must still hold the one empty folder it had before, which
    // shows that the decision falls before anything is created.
    if (!proceeds) {
        // nothing made beside the folder that was there
        QCOMPARE(QDir(chosen).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"RepairedFiles"});
        QVERIFY(QDir(chosen + QStringLiteral("/RepairedFiles")).isEmpty());
        return;
    }
    // One result for the output folder itself and one for the thumbnail folder, to show that both
    // follow the destination that was chosen.
    QVERIFY(CopyResultToDestination(QStringLiteral("/IMG.JPG"), QStringLiteral("JPG")));
    QVERIFY(CopyResultToDestination(QStringLiteral("/IMG_[T1].jpg"), QStringLiteral("JPG")));
    EndSavingResults();
    QCOMPARE(Sha(chosen + "/" + savedIn + "/IMG.JPG"), Sha(work_.filePath(QStringLiteral("IMG.JPG"))));
    QCOMPARE(Sha(chosen + "/" + savedIn + "/" + kThumbs + "IMG_[T1].jpg"),
             Sha(work_.filePath(kThumbs + "IMG_[T1].jpg")));
}

void TestSaveResults::fileQuestion_data()
{
    QTest::addColumn<QStringList>("present"); // files in the output folder before, content "old"
    QTest::addColumn<QStringList>("saves");   // results saved, in order
    QTest::addColumn<QStringList>("answers"); // of the file-exists question, in order
    // One entry for each save. "-" also means that CopyResultToDestination must return false.
    QTest::addColumn<QStringList>("landed");  // per save: where the new copy is, or "-" for none
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("counter");
    QTest::newRow("no file there: no question") << QStringList{} << QStringList{"/IMG.JPG"} << QStringList{}
                                                << QStringList{"IMG.JPG"} << 0 << 0;
    QTest::newRow("Skip, then Overwrite") << QStringList{"IMG.JPG", kThumbs + "IMG_[T1].jpg"}
                                          << QStringList{"/IMG.JPG", "/IMG_[T1].jpg"}
                                          << QStringList{"skip", "overwrite"}
                                          << QStringList{"-", kThumbs + "IMG_[T1].jpg"} << 2 << 0;
    // Skip All concerns only names that are taken. IMG_[T4].jpg is not there yet, so it is still
    // copied, without a second question.
    QTest::newRow("Skip All: no further question")
        << QStringList{"IMG.JPG", kThumbs + "IMG_[T1].jpg", kThumbs + "IMG_[T3].jpg"}
        << QStringList{"/IMG.JPG", "/IMG_[T1].jpg", "/IMG_[T3].jpg", "/IMG_[T4].jpg"} << QStringList{"skip-all"}
        << QStringList{"-", "-", "-", kThumbs + "IMG_[T4].jpg"} << 1 << 0;
    // Copy(1)_a.jpg is taken too, so the search goes on to Copy(2)_a.jpg and leaves the counter at
    // 2.
    QTest::newRow("Rename All: the first free Copy(n)_") << QStringList{"a.jpg", "Copy(1)_a.jpg"}
                                                         << QStringList{"/a.jpg"} << QStringList{"rename-all"}
                                                         << QStringList{"Copy(2)_a.jpg"} << 1 << 2;
    // The counter is not restarted for each file: a.jpg uses 1, so IMG.JPG becomes Copy(2)_IMG.JPG
    // although Copy(1)_IMG.JPG would be free.
    QTest::newRow("Rename All: the counter runs on across files")
        << QStringList{"a.jpg", "IMG.JPG"} << QStringList{"/a.jpg", "/IMG.JPG"} << QStringList{"rename-all"}
        << QStringList{"Copy(1)_a.jpg", "Copy(2)_IMG.JPG"} << 1 << 2;
    QTest::newRow("Overwrite All") << QStringList{"IMG.JPG", kThumbs + "IMG_[T4].jpg"}
                                   << QStringList{"/IMG.JPG", "/IMG_[T4].jpg"} << QStringList{"overwrite-all"}
                                   << QStringList{"IMG.JPG", kThumbs + "IMG_[T4].jpg"} << 1 << 0;
    QTest::newRow("Overwrite of IMG_[T3] in the thumbnail folder")
        << QStringList{kThumbs + "IMG_[T3].jpg"} << QStringList{"/IMG_[T3].jpg"} << QStringList{"overwrite"}
        << QStringList{kThumbs + "IMG_[T3].jpg"} << 1 << 0;
    // A typed name counts from the output folder, so a renamed thumbnail leaves the thumbnail
    // folder unless the name itself would sort it there.
    QTest::newRow("Rename of a thumbnail to a plain name: the output folder")
        << QStringList{kThumbs + "IMG_[T1].jpg"} << QStringList{"/IMG_[T1].jpg"} << QStringList{"rename:cover.jpg"}
        << QStringList{"cover.jpg"} << 1 << 0;
    // Typing a name that is in use does not count as leave to overwrite. The copy is dropped, and
    // a.jpg must still read "old".
    QTest::newRow("Rename to a taken name: nothing replaced")
        << QStringList{"IMG.JPG", "a.jpg"} << QStringList{"/IMG.JPG"} << QStringList{"rename:a.jpg"}
        << QStringList{"-"} << 1 << 0;
    // Empty, "..", a path and "." are all turned down. Each file uses one question and is then
    // skipped, so four files make four questions.
    QTest::newRow("typed names that are no name: skipped")
        << QStringList{"IMG.JPG", kThumbs + "IMG_[T1].jpg", kThumbs + "IMG_[T3].jpg", "a.jpg"}
        << QStringList{"/IMG.JPG", "/IMG_[T1].jpg", "/IMG_[T3].jpg", "/a.jpg"}
        << QStringList{"rename:", "rename:..", "rename:../../out.jpg", "rename:."}
        << QStringList{"-", "-", "-", "-"} << 4 << 0;
    QTest::newRow("closed without an answer: the copy does nothing")
        << QStringList{"IMG.JPG"} << QStringList{"/IMG.JPG"} << QStringList{"closed"} << QStringList{"-"} << 1 << 0;
    QTest::newRow("HEIC result in its folder") << QStringList{"HEIC_Repaired/photo.heic"}
                                               << QStringList{"photo.heic"} << QStringList{"rename-all"}
                                               << QStringList{"HEIC_Repaired/Copy(1)_photo.heic"} << 1 << 1;
}

// The output folder exists and is reused (Overwrite), so targets that
// exist get the file-exists question.
void TestSaveResults::fileQuestion()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, saves);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, landed);
    QFETCH(int, asked);
    QFETCH(int, counter);
    const QString out = Chosen(QStringLiteral("RepairedFiles/"));
    QVERIFY(QDir().mkpath(out));
    for (const QString &p : present)
        QVERIFY(Write(out + p, "old"));
    // The folder question is answered with Overwrite in every row, so that the files placed above
    // stay there and collide with the results.
    Answer({QStringLiteral("folder-overwrite")}, answers);
    QVERIFY(BeginSavingResults(Chosen()));

    for (int i = 0; i < saves.size(); ++i) {
        const QString suffix = QFileInfo(saves[i]).suffix();
        QString saved;
        // The return value must agree with the row: true exactly when a copy was made. `saved` is
        // looked at only in that case, since a skipped file has no path to report.
        QCOMPARE(CopyResultToDestination(saves[i], suffix, &saved), landed[i] != QLatin1String("-"));
        if (landed[i] == QLatin1String("-"))
            continue;
        QCOMPARE(saved, QDir::cleanPath(out + landed[i]));
        // Compared with the file in the work folder, found by the same name and suffix. A target
        // that still held "old" would fail here.
        QCOMPARE(Sha(out + landed[i]), Sha(ResultFilePath(saves[i], suffix)));
    }
    QCOMPARE(fileQuestion_->asked, asked);
    // Read before EndSavingResults, which sets the counter back to 0 and clears the overwrite
    // choice, as checked at the end.
    QCOMPARE(RepairState::CopyCounter, quint32(counter));
    // what was there and not answered Overwrite is as it was
    for (const QString &p : present) {
        // A file whose own name is in `landed` was overwritten on purpose. All others must have
        // kept their content, including those behind a refused rename.
        if (!landed.contains(p))
            QCOMPARE(Read(out + p), QByteArray("old"));
    }
    // nothing outside the output folder
    QCOMPARE(QDir(Chosen()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"RepairedFiles"});
    EndSavingResults();
    QCOMPARE(RepairState::CopyCounter, 0u);
    QCOMPARE(RepairState::FolderOverwrite, 0);
}

void TestSaveResults::plantedLinks_data()
{
    // The first two rows link to a file, the last to a folder. In each of them the target outside
    // must come through untouched, whatever the answer.
    QTest::addColumn<QString>("link");   // in the output folder, pointing outside
    QTest::addColumn<bool>("toFolder");  // the link points at a folder
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("landed"); // where IMG_[T1].jpg's copy is, or "-"
    // A link at the name counts as a taken name, so it brings up the question and the copy gets
    // the first free Copy(n)_ name beside it.
    QTest::newRow("link at the name, Rename All") << kThumbs + "IMG_[T1].jpg" << false << "rename-all"
                                                  << kThumbs + "Copy(1)_IMG_[T1].jpg";
    // Overwrite removes the link itself and puts a regular file in its place. The file it pointed
    // at is not opened for writing.
    QTest::newRow("link at the name, Overwrite: the link goes")
        << kThumbs + "IMG_[T1].jpg" << false << "overwrite" << kThumbs + "IMG_[T1].jpg";
    // A linked thumbnail folder stops the copy altogether. Not even Overwrite lets a result go
    // through it, as the file would land outside the output folder.
    QTest::newRow("link as the thumbnail folder") << QStringLiteral("Thumbnail Repaired") << true << "overwrite"
                                                  << "-";
}

void TestSaveResults::plantedLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    QFETCH(QString, answer);
    QFETCH(QString, landed);
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.jpg"));
    QVERIFY(Write(victim, "keep me"));
    const QByteArray before = Sha(victim);
    const QString out = Chosen(QStringLiteral("RepairedFiles/"));
    // Makes the folder that is to hold the link. For the linked thumbnail folder that is the
    // output folder itself, so the name stays free for the link.
    QVERIFY(QDir().mkpath(QFileInfo(out + link).path()));
    QVERIFY(QFile::link(toFolder ? outside.path() : victim, QDir::cleanPath(out + link)));
    Answer({QStringLiteral("folder-overwrite")}, {answer});
    QVERIFY(BeginSavingResults(Chosen()));

    QCOMPARE(CopyResultToDestination(QStringLiteral("/IMG_[T1].jpg"), QStringLiteral("JPG")),
             landed != QLatin1String("-"));
    EndSavingResults();
    QCOMPARE(Sha(victim), before);
    // The hash shows that the victim was not changed; the listing shows that no new file appeared
    // beside it, which matters most when the link points at the folder.
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"victim.jpg"});
    if (landed != QLatin1String("-")) {
        // Checked apart from the hash, because reading through a link that is still there would
        // give a hash as well and hide where the bytes really lie.
        QVERIFY(!QFileInfo(out + landed).isSymLink());
        QCOMPARE(Sha(out + landed), Sha(work_.filePath(kThumbs + "IMG_[T1].jpg")));
    }
}

QTEST_GUILESS_MAIN(TestSaveResults)
#include "tst_save_results.moc"
