// The video repair window's start-page list and its dialogs: the size text,
// adding videos through the file-dialog seam (duplicates, suffixes, numbers
// that are never reused, the select-all box), removing them, and the
// questions and messages on the dialogs' frame (sizes and pictures by scale,
// the exit answer, the way from the advanced-repair dialog to the sample
// video, and Learn More).
#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoMessageDialogs.h"
#include "video_repair/ui/VideoRepairWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Runs `press` once the dialog shows and its exec() loop runs (the event
// loop nesting `loopLevel` counts from the test): showing a dialog may
// deliver events before its loop starts, and an answer given then would
// leave exec() waiting.
void WhenShown(QDialog *dialog, const std::function<void()> &press, int loopLevel = 1)
{
    auto *poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, press, poll, loopLevel] {
        if (dialog->isVisible() && QThread::currentThread()->loopLevel() >= loopLevel) {
            poll->stop();
            poll->deleteLater();
            press();
        }
    });
    poll->start(10);
}

} // namespace

class TestKinoveldVideoList : public QObject
{
    Q_OBJECT
private:
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    fakes::RecordingLinkOpener m_links;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;
    QTemporaryDir m_files;
    QStringList m_notices;

    QString MakeFile(const QString &name, int bytes = 4)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'v'));
        return path;
    }
    static void Add(VideoRepairWindow &window, const QStringList &paths)
    {
        VideoRepairWindow::ChooseVideos = [paths](QWidget *, const QString &, const QString &) { return paths; };
        window.AddFileBtn->click();
    }
    static QStringList Column(const VideoRepairWindow &window, int column)
    {
        QStringList texts;
        for (int i = 0; i < window.VideoList->topLevelItemCount(); ++i)
            texts << window.VideoList->topLevelItem(i)->text(column);
        return texts;
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void sizeText_data();
    void sizeText();
    void addVideos();
    void suffixes_data();
    void suffixes();
    void selectAllAndRemove();
    void removeEverything();
    void listLook_data();
    void listLook();
    void dialogFrames_data();
    void dialogFrames();
    void exitAnswer();
    void nextToSample_data();
    void nextToSample();
    void learnMore_data();
    void learnMore();
};

void TestKinoveldVideoList::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    UseRepairProgramFonts();
    VideoRepairWindow::ShowNotice = [this](QWidget *, const QString &text) { m_notices << text; };
}

void TestKinoveldVideoList::init()
{
    gRepairProgram = RepairProgram();
    gRepairProgram.Product = RepairProduct::Kinoveld;
    gRepairProgram.SettingsRegPath = KinoveldKeyPath();
    gKinoveld = KinoveldProgram();
    gVideoRepair.Reset();
    m_settings.stores.clear();
    m_notices.clear();
    m_links.opened.clear();
}

void TestKinoveldVideoList::cleanupTestCase()
{
    VideoRepairWindow::ShowNotice = nullptr;
    VideoRepairWindow::ChooseVideos = nullptr;
    ReferenceFileDlg::ChooseFile = nullptr;
}

void TestKinoveldVideoList::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.43 cut from 1.4305115") << qint64(1500000) << "1.43";
    QTest::newRow("one MiB") << qint64(1048576) << "1";
    QTest::newRow("2 GiB in MiB") << qint64(2147483648) << "2048";
    QTest::newRow("1000 bytes") << qint64(1000) << "0.00";
    QTest::newRow("100000 bytes") << qint64(100000) << "0.09";
    QTest::newRow("empty file") << qint64(0) << "0";
    QTest::newRow("cut, not rounded") << qint64(5242879) << "4.99";
    QTest::newRow("below the exponent limit") << qint64(50) << "0.00";
    QTest::newRow("200 TiB, no exponent") << qint64(200) * 1024 * 1024 * 1024 * 1024 << "209715200";
}

void TestKinoveldVideoList::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatSizeMB(bytes), text);
}

// Adding: the list appears on the first answer, the rows are filled and
// checked, a path listed already is noticed once each time and not added,
// and the numbers go on after removals.
void TestKinoveldVideoList::addVideos()
{
    VideoRepairWindow window;
    VideoRepairWindow::ChooseVideos = [](QWidget *, const QString &, const QString &) { return QStringList(); };
    window.pushButton->click();
    QVERIFY(!window.ListShown);
    QVERIFY(window.VideoList->isHidden());

    const QString a = MakeFile(QStringLiteral("a.mp4"), 1500000);
    const QString upper = MakeFile(QStringLiteral("A.mp4"));
    Add(window, {a});
    QVERIFY(window.ListShown && !window.VideoList->isHidden() && window.add_filebtn->isHidden());
    QCOMPARE(window.VideoList->columnCount(), 9);
    QCOMPARE(window.VideoList->headerItem()->text(2), QStringLiteral(" Size (MB)"));
    for (int column = 3; column <= 6; ++column)
        QVERIFY(window.VideoList->isColumnHidden(column));
    QVERIFY(window.VideoList->styleSheet().contains(QLatin1String(":/images/96-DPI/img_up_arrow.png")));
    QCOMPARE(window.VideoList->header()->sectionSize(1), 150);
    const QTreeWidgetItem *row = window.VideoList->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("a.mp4"));
    QCOMPARE(row->text(1), a);
    QCOMPARE(row->text(2), QStringLiteral("1.43"));
    QCOMPARE(row->text(3), QStringLiteral("2"));
    QCOMPARE(row->text(5), QStringLiteral("1500000"));
    QCOMPARE(row->text(7), QFileInfo(a).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    QCOMPARE(row->checkState(0), Qt::Checked);
    QVERIFY(window.RepairBtn->isEnabled() && !window.RepairBtn->isHidden());
    QVERIFY(window.RemoveBtn->isEnabled());
    QVERIFY(window.pushButton->isHidden() && window.label_5->isHidden() && !window.label_6->isHidden());
    QCOMPARE(window.SelectAllBtn->checkState(), Qt::Checked);
    QVERIFY(window.SelectAllBtn->isEnabled() && !window.SelectAllBtn->isHidden());
    // At (22, 180); the language's table fixes its size.
    QCOMPARE(window.SelectAllBtn->geometry(), window.Layout().RectOf("SelectAllBtn"));
    QCOMPARE(window.SelectAllBtn->pos(), QPoint(22, 180));
    // Its words whole beside the box.
    QVERIFY(window.SelectAllBtn->fontMetrics().horizontalAdvance(window.SelectAllBtn->text()) + 24
            <= window.SelectAllBtn->width());

    // The same file twice in one answer and again by another spelling of
    // its path: one notice each, no second row; "A.mp4" is another file.
    const QString again = m_files.path() + QStringLiteral("/./a.mp4");
    Add(window, {a, upper, again});
    const QString notice = QStringLiteral("Files already added to list will be skipped.");
    QCOMPARE(m_notices, QStringList({notice, notice}));
    QCOMPARE(Column(window, 0), QStringList({"a.mp4", "A.mp4"}));
    QCOMPARE(Column(window, 3), QStringList({"2", "3"}));

    window.VideoList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    window.RemoveBtn->click();
    QCOMPARE(Column(window, 0), QStringList{"a.mp4"});
    // A removed file may come back, under a new number.
    Add(window, {upper});
    QCOMPARE(Column(window, 3), QStringList({"2", "4"}));
    QCOMPARE(window.NextFileId, 5);
}

void TestKinoveldVideoList::suffixes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("mts") << "clip.mts" << true;
    QTest::newRow("MTS") << "clip.MTS" << true;
    QTest::newRow("Mp4") << "clip.Mp4" << true;
    QTest::newRow("Mov") << "clip.Mov" << false;
    QTest::newRow("mP4") << "clip.mP4" << false;
    QTest::newRow("jpg") << "clip.jpg" << false;
    QTest::newRow("none") << "clip" << false;
}

// Only the listed letter cases are taken; the others are passed over
// without a word.
void TestKinoveldVideoList::suffixes()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    VideoRepairWindow window;
    Add(window, {MakeFile(name)});
    QCOMPARE(window.VideoList->topLevelItemCount(), listed ? 1 : 0);
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(window.RepairBtn->isEnabled(), listed);
}

// Select-all follows the rows; removing the checked rows keeps the others
// and their state.
void TestKinoveldVideoList::selectAllAndRemove()
{
    VideoRepairWindow window;
    Add(window, {MakeFile(QStringLiteral("1.avi")), MakeFile(QStringLiteral("2.avi")), MakeFile(QStringLiteral("3.avi"))});
    QTreeWidgetItem *second = window.VideoList->topLevelItem(1);
    second->setCheckState(0, Qt::Unchecked);
    emit window.VideoList->itemClicked(second, 0);
    QCOMPARE(window.SelectAllBtn->checkState(), Qt::PartiallyChecked);

    // From partly checked a click checks all three.
    window.SelectAllBtn->click();
    QCOMPARE(window.SelectAllBtn->checkState(), Qt::Checked);
    QVERIFY(!window.SelectAllBtn->isTristate());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window.VideoList->topLevelItem(i)->checkState(0), Qt::Checked);
    window.SelectAllBtn->click();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window.VideoList->topLevelItem(i)->checkState(0), Qt::Unchecked);
    QVERIFY(!window.RepairBtn->isEnabled() && !window.RemoveBtn->isEnabled());

    // One checked of three: it goes, the two unchecked stay.
    second->setCheckState(0, Qt::Checked);
    emit window.VideoList->itemClicked(second, 0);
    QCOMPARE(window.SelectAllBtn->checkState(), Qt::PartiallyChecked);
    window.RemoveBtn->click();
    QCOMPARE(Column(window, 0), QStringList({"1.avi", "3.avi"}));
    QVERIFY(!window.RepairBtn->isEnabled());
    QVERIFY(window.RemoveBtn->isEnabled());
    QCOMPARE(window.SelectAllBtn->checkState(), Qt::PartiallyChecked);
    QVERIFY(window.SelectAllBtn->isEnabled());
}

// An empty list stays on the page with nothing to press.
void TestKinoveldVideoList::removeEverything()
{
    VideoRepairWindow window;
    Add(window, {MakeFile(QStringLiteral("x.mkv")), MakeFile(QStringLiteral("y.webm"))});
    window.RemoveBtn->click();
    QCOMPARE(window.VideoList->topLevelItemCount(), 0);
    QVERIFY(!window.VideoList->isHidden());
    QVERIFY(window.add_filebtn->isHidden());
    QCOMPARE(window.SelectAllBtn->checkState(), Qt::Unchecked);
    QVERIFY(!window.SelectAllBtn->isEnabled());
    QVERIFY(!window.RemoveBtn->isEnabled() && !window.RepairBtn->isEnabled());
}

void TestKinoveldVideoList::listLook_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("folder"); // empty: no style sheet
    QTest::addColumn<int>("section");
    QTest::addColumn<QList<int>>("widths"); // columns 0, 1, 2 and 7, unscaled
    QTest::newRow("English at 1.25") << 1.25f << 0 << ":/images/125-DPI/" << 20 << QList<int>{180, 150, 70, 130};
    QTest::newRow("German at 1.5") << 1.5f << 1 << ":/images/144-DPI/" << 20 << QList<int>{160, 130, 110, 130};
    QTest::newRow("Korean at 1.75") << 1.75f << 7 << ":/images/144-DPI/" << 40 << QList<int>{160, 150, 70, 140};
    QTest::newRow("Brazilian at 2.25") << 2.25f << 9 << "" << 0 << QList<int>{180, 130, 123, 130};
    QTest::newRow("Italian at 3") << 3.0f << 3 << ":/images/144-DPI/" << 40 << QList<int>{160, 150, 130, 130};
}

// The header's pictures and height by scale, the column widths by language
// times the scale.
void TestKinoveldVideoList::listLook()
{
    QFETCH(float, scale);
    QFETCH(int, language);
    QFETCH(QString, folder);
    QFETCH(int, section);
    QFETCH(QList<int>, widths);
    gKinoveld.UiScale = scale;
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("LanguageType"), language);
    VideoRepairWindow window;
    // The window may have stepped down to fit the screen: build the list at
    // the row's scale.
    gRepairProgram.Scale = scale;
    Add(window, {MakeFile(QStringLiteral("look.mov"))});
    const QString sheet = window.VideoList->styleSheet();
    if (folder.isEmpty()) {
        QVERIFY(sheet.isEmpty());
    } else {
        QVERIFY(sheet.contains(folder + QStringLiteral("img_down_arrow.png")));
        QVERIFY(sheet.contains(folder + QStringLiteral("img_SelectCheckBox.png")));
        QVERIFY(sheet.contains(QStringLiteral("height: %1px;").arg(section)));
    }
    // Column 8, the last, stretches to the list's edge.
    const int columns[] = {0, 1, 2, 7};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(window.VideoList->header()->sectionSize(columns[i]), int(float(widths.at(i)) * scale));
    QCOMPARE(window.VideoList->geometry(),
             QRect(int(22 * scale), int(200 * scale), int(805 * scale), int(245 * scale)));
}

void TestKinoveldVideoList::dialogFrames_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder"); // empty: no pictures between the sets
    QTest::newRow("1.0") << 1.0f << ":/images/96-DPI/";
    QTest::newRow("1.25") << 1.25f << ":/images/125-DPI/";
    QTest::newRow("1.5") << 1.5f << ":/images/144-DPI/";
    QTest::newRow("1.1") << 1.1f << "";
}

// Each dialog at its base size times the scale, its window kind, title and
// the pictures of the scale's set (none at 1.1); the texts the constructors
// give; the sample dialog's Repair and its box disabled.
void TestKinoveldVideoList::dialogFrames()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    gKinoveld.UiScale = scale;
    QWidget window;
    const auto size = [scale](int w, int h) { return QSize(int(float(w) * scale), int(float(h) * scale)); };
    const auto picture = [&folder](const QString &sheet, const char *name) {
        return folder.isEmpty() ? sheet.isEmpty() : sheet.contains(folder + QLatin1String(name));
    };

    AdvancedRepairDlg advanced(&window, QStringLiteral("/videos/a.mp4"));
    QCOMPARE(advanced.size(), size(510, 275));
    QVERIFY(!advanced.parent());
    QVERIFY(advanced.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(gKinoveld.AdvanceRepairPath, QStringLiteral("/videos/a.mp4"));
    QCOMPARE(advanced.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QVERIFY(picture(advanced.NextBtn->styleSheet(), "next.png"));
    QVERIFY(picture(advanced.label_2->styleSheet(), "Advance-repair-updated-icon.png"));
    QCOMPARE(advanced.LearnMoreLink->text(), QStringLiteral("Learn More"));
    QVERIFY(advanced.LearnMoreLink->font().underline());
    QCOMPARE(advanced.NextBtn->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
    advanced.setAttribute(Qt::WA_DeleteOnClose, false);

    CloseApplicationDlg exit(&window);
    QCOMPARE(exit.size(), size(494, 176));
    QCOMPARE(exit.parent(), &window);
    // A dialog: transient for the window it belongs to.
    QCOMPARE(exit.windowFlags() & (Qt::WindowType_Mask | Qt::FramelessWindowHint),
             Qt::Dialog | Qt::FramelessWindowHint);
    QCOMPARE(exit.label_8->text(), QStringLiteral("Exit"));
    QCOMPARE(exit.label_2->text(), QStringLiteral("Are you sure you want to exit?"));
    QVERIFY(picture(exit.NoBtn->styleSheet(), "No_select.png"));
    QVERIFY(picture(exit.label_5->styleSheet(), "Help.png"));

    ReferenceFileDlg sample(&window, QString());
    QCOMPARE(sample.size(), size(514, 232));
    QVERIFY(!sample.parent());
    QVERIFY(!sample.RefRepairBtn->isEnabled());
    QVERIFY(!sample.refe_CheckBox->isEnabled() && !sample.refe_CheckBox->isChecked());
    // Repair, the dialog's action, has its blue picture and white words from
    // the start, whichever way the dialog is opened.
    QVERIFY(picture(sample.RefRepairBtn->styleSheet(), "Repair.png"));
    QCOMPARE(sample.RefRepairBtn->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
    QVERIFY(picture(sample.RefBrowse_Btn->styleSheet(), "Browser 1.png"));
    QVERIFY(picture(sample.refe_CheckBox->styleSheet(), "img_SelectCheckBox.png"));

    ReferenceRepairedDlg repaired;
    QCOMPARE(repaired.size(), size(498, 174));
    QCOMPARE(repaired.label_2->text(), QStringLiteral("Video file repaired successfully!"));
    QVERIFY(picture(repaired.label_5->styleSheet(), "Mark.png"));

    StopDlg stop(&window);
    QCOMPARE(stop.size(), size(498, 174));
    QCOMPARE(stop.label_6->text(),
             QStringLiteral("You can't resume the process from this point. All the changes will be discarded. "));
    QCOMPARE(stop.OkBtn_2->text(), QStringLiteral("Yes"));
    QVERIFY(picture(stop.OkBtn_2->styleSheet(), "Yes.png"));

    repairFinishDialog finished(&window, 0, 0);
    QCOMPARE(finished.size(), size(498, 174));
    QVERIFY(finished.referenceBtn->isHidden());
    QVERIFY(picture(finished.OkBtn->styleSheet(), "OK- Hot.png"));

    QuestionDlgClass question(&window);
    QCOMPARE(question.size(), size(498, 174));
    QCOMPARE(question.label_8->text(), QStringLiteral("Kinoveld "));
    QVERIFY(picture(question.label_5->styleSheet(), "Info.png"));

    // Every picture named decodes.
    if (!folder.isEmpty()) {
        for (const char *name : {"next.png", "c-1.png", "Advance-repair-updated-icon.png", "Yes.png", "No-2.png",
                                 "No_select.png", "Help.png", "Browser 1.png", "Browser 2.png", "Mark.png",
                                 "img_Line.png", "24.png", "Info.png"})
            QVERIFY2(!QImage(folder + QLatin1String(name)).isNull(), name);
    }
}

// The exit question keeps the pressed button's name; Escape leaves the
// answer before it.
void TestKinoveldVideoList::exitAnswer()
{
    QWidget window;
    CloseApplicationDlg exit(&window);
    WhenShown(&exit, [&exit] { exit.NoBtn->click(); });
    exit.exec();
    QCOMPARE(gKinoveld.CloseDialogChoice, QStringLiteral("NoBtn"));
    WhenShown(&exit, [&exit] { QTest::keyClick(&exit, Qt::Key_Escape); });
    exit.exec();
    QCOMPARE(gKinoveld.CloseDialogChoice, QStringLiteral("NoBtn"));
    WhenShown(&exit, [&exit] { exit.YesBtn->click(); });
    exit.exec();
    QCOMPARE(gKinoveld.CloseDialogChoice, QStringLiteral("YesBtn"));
}

void TestKinoveldVideoList::nextToSample_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("repairSheet"); // the Repair button's after Next
    const QString sheet = QStringLiteral("QPushButton{min-height: 20px;min-width: 20px; border-image: "
                                         "url(:/images/%1/Repair.png)}QPushButton:disabled { border-image: "
                                         "url(:/images/%1/%2);}");
    QTest::newRow("1.0") << 1.0f << sheet.arg(QStringLiteral("96-DPI"), QStringLiteral("Repair- Disable.png"));
    QTest::newRow("1.25") << 1.25f << sheet.arg(QStringLiteral("125-DPI"), QStringLiteral("Repair smallD.png"));
    QTest::newRow("1.5") << 1.5f << sheet.arg(QStringLiteral("144-DPI"), QStringLiteral("Repair smallD.png"));
    QTest::newRow("1.1 keeps its look") << 1.1f << QString();
}

// Next hides the explanation and runs the window's one sample dialog reset
// (path box empty, its box unchecked and disabled, Repair white); a sample
// chosen becomes the engine's reference and unlocks Repair, a cancelled
// choice changes nothing.
void TestKinoveldVideoList::nextToSample()
{
    QFETCH(float, scale);
    QFETCH(QString, repairSheet);
    gKinoveld.UiScale = scale;
    VideoRepairWindow window;
    ReferenceFileDlg *sample = gKinoveld.ReferenceDialog;
    QVERIFY(sample);
    sample->RefPath_Edit->setText(QStringLiteral("/old/sample.mp4"));
    sample->refe_CheckBox->setEnabled(true);
    sample->refe_CheckBox->setChecked(true);

    auto *advanced = new AdvancedRepairDlg(&window, QStringLiteral("/videos/broken.mp4"));
    QPointer<AdvancedRepairDlg> guard(advanced);
    QStringList answers{QString(), QStringLiteral("/samples/good.MP4")};
    ReferenceFileDlg::ChooseFile = [&answers](QWidget *, const QString &caption, const QString &filter) {
        if (caption != QLatin1String("Add File") || !filter.contains(QLatin1String("*.WMV *.AVI")))
            return QStringLiteral("wrong dialog");
        return answers.takeFirst();
    };
    bool resetSeen = false;
    WhenShown(sample, [&] {
        const QRect over = advanced->geometry();
        const QPoint centred(over.x() + (over.width() - sample->width()) / 2,
                             over.y() + (over.height() - sample->height()) / 2);
        resetSeen = sample->RefPath_Edit->toPlainText().isEmpty() && !sample->refe_CheckBox->isChecked()
                    && !sample->refe_CheckBox->isEnabled() && !sample->RefRepairBtn->isEnabled()
                    && !advanced->isVisible() && sample->pos() == centred;
        sample->RefBrowse_Btn->click();
        const bool unchanged = !sample->RefRepairBtn->isEnabled() && gVideoRepair.ReferenceVideoPath.Get().isEmpty();
        sample->RefBrowse_Btn->click();
        resetSeen = resetSeen && unchanged;
        sample->cancle->click();
    }, 2);
    WhenShown(advanced, [advanced] { advanced->NextBtn->click(); });
    advanced->exec();
    QVERIFY(resetSeen);
    QCOMPARE(gVideoRepair.ReferenceVideoPath.Get(), QStringLiteral("/samples/good.MP4"));
    QCOMPARE(gKinoveld.ChosenReferencePath, QStringLiteral("/samples/good.MP4"));
    QCOMPARE(sample->RefPath_Edit->toPlainText(), QStringLiteral("/samples/good.MP4"));
    QVERIFY(sample->RefRepairBtn->isEnabled() && sample->refe_CheckBox->isEnabled());
    QCOMPARE(sample->RefRepairBtn->text(), QStringLiteral("Repair"));
    QCOMPARE(sample->RefRepairBtn->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
    QCOMPARE(sample->RefRepairBtn->styleSheet(), repairSheet);
    // The explanation is freed once its run ends.
    QTRY_VERIFY(guard.isNull());
    ReferenceFileDlg::ChooseFile = nullptr;
}

void TestKinoveldVideoList::learnMore_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("opened"); // empty: nothing
    QTest::newRow("German page") << "DE" << "https://example.org/de/advance" << "https://example.org/de/advance";
    QTest::newRow("English by default") << "EN" << "http://example.org/en" << "http://example.org/en";
    QTest::newRow("a local file is not opened") << "DE" << "file:///etc/passwd" << "";
    QTest::newRow("a program is not run") << "EN" << "/usr/bin/xterm" << "";
    QTest::newRow("no value") << "JA" << "" << "";
}

// Learn More reads the active language's "XX/Learn_more" and opens web
// pages only.
void TestKinoveldVideoList::learnMore()
{
    QFETCH(QString, language);
    QFETCH(QString, value);
    QFETCH(QString, opened);
    gRepairProgram.SetLanguage(language);
    if (!value.isEmpty())
        gRepairProgram.ProductKey()->SetValue(language + QStringLiteral("/Learn_more"), value);
    // Another language's page is never taken.
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("FR/Learn_more"), QStringLiteral("https://example.org/fr"));
    AdvancedRepairDlg advanced(nullptr, QString());
    advanced.setAttribute(Qt::WA_DeleteOnClose, false);
    // A value that is no web page is logged as refused.
    if (!value.isEmpty() && opened.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(language + QStringLiteral("/Learn_more is not a web address; it is not opened.")));
    advanced.LearnMoreLink->click();
    QCOMPARE(m_links.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
}

QTEST_MAIN(TestKinoveldVideoList)
#include "tst_kinoveld_video_list.moc"
