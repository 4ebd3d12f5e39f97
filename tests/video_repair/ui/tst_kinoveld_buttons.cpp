// Kinoveld's buttons as a user reads them, on the window's start and list
// pages and in each dialog, at every picture set's scale, started under a
// light and a dark desktop palette: each shows its words or a picture, a picture alone has a
// tooltip, and the words of every enabled button (the dialogs' own actions
// Next, Repair and Save among them) stand out from its face by 4.5:1,
// measured from the drawn pixels (tests/support/ButtonLooks.h). Pictures of
// each go to SX_SCREENSHOT_DIR.
#include "RepairProgramLooks.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoDialogs.h"
#include "video_repair/ui/VideoMessageDialogs.h"
#include "video_repair/ui/VideoRepairWindow.h"

#include <QDir>
#include <QFile>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

struct Shown
{
    const char *name;
    std::function<QWidget *(VideoRepairWindow *)> make; // null: the window itself
};

} // namespace

class TestKinoveldButtons : public QObject
{
    Q_OBJECT
    RepairProgramLooks m_looks;

private slots:
    void initTestCase()
    {
        UseRepairProgramFonts();
        m_looks.Begin();
    }
    void cleanup() { m_looks.RestoreDesktop(); }
    void readable_data();
    void readable();
};

void TestKinoveldButtons::readable_data()
{
    const QStringList shown{"start page", "list page", "AdvancedRepairDlg", "ReferenceFileDlg",
                            "ReferenceFileDlg with a sample", "SaveDlgClass", "CloseApplicationDlg", "StopDlg",
                            "repairFinishDialog", "InfoDlgClass", "ReferenceRepairedDlg", "QuestionDlgClass"};
    buttonlooks::AddScaleAndThemeRows(shown);
}

void TestKinoveldButtons::readable()
{
    QFETCH(float, scale);
    QFETCH(bool, dark);
    QFETCH(QString, what);
    // The desktop's palette, then the program's start.
    m_looks.StartProgram(dark, scale);
    gRepairProgram.Product = RepairProduct::Kinoveld;
    gRepairProgram.SettingsRegPath = KinoveldKeyPath();
    gKinoveld = KinoveldProgram();
    gKinoveld.UiScale = scale;
    gVideoRepair.Reset();

    VideoRepairWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<QWidget> dialog;
    QTemporaryDir files;
    if (what == QLatin1String("list page")) {
        // One video added: the list with Add, Remove and Repair.
        const QString video = files.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(WriteStandInFile(video, "video"));
        VideoRepairWindow::ChooseVideos = [video](QWidget *, const QString &, const QString &) {
            return QStringList{video};
        };
        window.pushButton->click();
        VideoRepairWindow::ChooseVideos = nullptr;
        QTRY_VERIFY(window.VideoList->topLevelItemCount() == 1 && window.RepairBtn->isVisible());
    } else if (what == QLatin1String("AdvancedRepairDlg")) {
        dialog.reset(new AdvancedRepairDlg(&window, QString()));
    } else if (what.startsWith(QLatin1String("ReferenceFileDlg"))) {
        auto *sample = new ReferenceFileDlg(&window, QString());
        // With a sample chosen its Repair is enabled.
        sample->RefRepairBtn->setEnabled(what.endsWith(QLatin1String("sample")));
        dialog.reset(sample);
    } else if (what == QLatin1String("SaveDlgClass")) {
        dialog.reset(new SaveDlgClass(&window));
    } else if (what == QLatin1String("CloseApplicationDlg")) {
        dialog.reset(new CloseApplicationDlg(&window));
    } else if (what == QLatin1String("StopDlg")) {
        dialog.reset(new StopDlg(&window));
    } else if (what == QLatin1String("repairFinishDialog")) {
        dialog.reset(new repairFinishDialog(&window, 1, 1));
    } else if (what == QLatin1String("InfoDlgClass")) {
        auto *info = new InfoDlgClass(&window);
        info->SetMessage(QStringLiteral("A notice."));
        dialog.reset(info);
    } else if (what == QLatin1String("ReferenceRepairedDlg")) {
        dialog.reset(new ReferenceRepairedDlg(&window));
    } else if (what == QLatin1String("QuestionDlgClass")) {
        dialog.reset(new QuestionDlgClass(&window));
    }
    QWidget *top = dialog ? dialog.get() : &window;
    const QString faults = buttonlooks::ShownFaults(top);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

QTEST_MAIN(TestKinoveldButtons)
#include "tst_kinoveld_buttons.moc"
