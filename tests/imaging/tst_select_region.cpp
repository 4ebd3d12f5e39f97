// The disk segment dialog: ranges loaded sector by sector or in units with
// the remainders kept, invalid entries answered with the message and the
// full range, every close storing the segment in sectors, Cancel reloading
// the source's bounds, keys that do not close it, its geometry and scale.
#include "imaging/QxtSpanSlider.h"
#include "imaging/SelectRegionDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DriveRecords.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Closes every message dialog that shows up over `owner` and keeps its texts.
class MessageCatcher : public QObject
{
public:
    // The timer keeps running inside the nested event loop of a modal message, so the callback can
    // close that message while the call that opened it is still blocked. The catcher therefore has
    // to exist before the click or call that may raise a message; created afterwards, it would
    // never get to run.
    explicit MessageCatcher(QWidget *owner) : m_owner(owner)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            // The dialog under test may itself be the active modal widget, and closing it here
            // would end the test's own subject. A modal that is not visible is left for a later
            // tick.
            if (!modal || modal == m_owner || !modal->isVisible())
                return;
            QStringList texts;
            for (QTextEdit *edit : modal->findChildren<QTextEdit *>())
                texts << edit->toPlainText();
            for (QLabel *label : modal->findChildren<QLabel *>())
                texts << label->text();
            // One entry is added per closed dialog, so the size of the list is the number of
            // messages shown. Text edits and labels are joined with line breaks, which is why the
            // tests search an entry with contains() instead of comparing it whole. The texts are
            // read before the close, while the children surely exist.
            messages << texts.join(QLatin1Char('\n'));
            modal->close();
        });
        m_timer.start();
    }
    QStringList messages;

private:
    QWidget *m_owner;
    QTimer m_timer;
};

// Builds a hidden dialog loaded with the sectors `first` to `end`. The slider is created before
// the range is loaded, because tests read the slider's values as soon as this returns.
std::unique_ptr<SelectRegionDlg> MakeDialog(qint64 first, qint64 end)
{
    auto dialog = std::make_unique<SelectRegionDlg>();
    dialog->CreateSpanSlider();
    dialog->hide();
    // The source's bounds and the chosen segment start out equal, so the full range is selected
    // until a test changes it.
    gApp.SegmentFirstSector = gApp.SegmentStart = first;
    gApp.SegmentEndSector = gApp.SegmentEnd = end;
    // Starts as true so that a later check for false shows that the dialog's code cleared it.
    gApp.SegmentRangeStale = true;
    dialog->SetupSectorRange();
    return dialog;
}

} // namespace

class TestSelectRegion : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. Language, scale and theme are
    // globals that some tests change, so without the reset a row would depend on the rows run
    // before it.
    void init()
    {
        gApp.UiScale = 1.0f;
        gApp.Theme = ThemeDark;
        gApp.SelectedDrive = nullptr;
        SetLanguageFlags(LanguageEN);
    }

    void loadsRange_data();
    void loadsRange();
    void partialSelectionInUnits();
    void startAboveEndSwaps();
    void invalidRange_data();
    void invalidRange();
    void cancelReloadsSource_data();
    void cancelReloadsSource();
    void keysDoNotClose();
    void geometryPerLanguage_data();
    void geometryPerLanguage();
    void scaleAtUnitScale();
    void themes();
};

// A unit is 8 sectors times the factor, and what does not fill a unit is kept as a remainder. In
// the row past the threshold the factor 2 gives units of 16: 3907052341 / 16 is 244190771 with 5
// sectors over, and 1953525170 / 16 is 122095323 with 2 over.
void TestSelectRegion::loadsRange_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<quint32>("factor");
    QTest::addColumn<qint64>("unitMin");
    QTest::addColumn<qint64>("unitMax");
    QTest::addColumn<quint32>("endRemainder");

    QTest::newRow("1 TB disk sector by sector") << qint64(0) << qint64(1953525168) << false << 1u << qint64(0)
                                                << qint64(1953525168) << 0u;
    QTest::newRow("one sector more: units of 8") << qint64(0) << qint64(1953525169) << true << 1u << qint64(0)
                                                 << qint64(244190646) << 1u;
    // 7814037168 sectors do not fit the int a QSpinBox holds, whose largest value is 2147483647.
    // In units of 24 the end becomes 325584882 with nothing left over.
    QTest::newRow("4 TB disk: units of 24") << qint64(0) << qint64(7814037168) << true << 3u << qint64(0)
                                            << qint64(325584882) << 0u;
    QTest::newRow("volume past the threshold") << qint64(1953525170) << qint64(3907052341) << true << 2u
                                               << qint64(122095323) << qint64(244190771) << 5u;
    QTest::newRow("small volume") << qint64(2048) << qint64(206848) << false << 1u << qint64(2048)
                                  << qint64(206848) << 0u;
}

void TestSelectRegion::loadsRange()
{
    QFETCH(qint64, first);
    QFETCH(qint64, end);
    QFETCH(bool, scaled);
    QFETCH(quint32, factor);
    QFETCH(qint64, unitMin);
    QFETCH(qint64, unitMax);
    QFETCH(quint32, endRemainder);

    auto dialog = MakeDialog(first, end);
    QCOMPARE(gApp.SegmentScaled, scaled);
    QCOMPARE(gApp.SegmentUnitFactor, factor);
    QCOMPARE(gApp.SegmentUnitMin, unitMin);
    QCOMPARE(gApp.SegmentUnitMax, unitMax);
    // The remainder has a meaning only in units, so the 0 in the sector by sector rows is a filler
    // that is not compared.
    if (scaled)
        QCOMPARE(SegmentEndRemainder, endRemainder);
    QCOMPARE(qint64(dialog->StartingSectorSpinBox->value()), unitMin);
    QCOMPARE(qint64(dialog->EndingSectorSpinBox->value()), unitMax);
    QCOMPARE(qint64(dialog->SpanSlider()->lowerValue()), unitMin);
    QCOMPARE(qint64(dialog->SpanSlider()->upperValue()), unitMax);
    QCOMPARE(qint64(dialog->SpanSlider()->maximum()), unitMax);

    // The full range in units gives back exactly the source's sectors.
    MessageCatcher catcher(dialog.get());
    dialog->ApplyButton->click();
    QCOMPARE(catcher.messages.size(), 0);
    // The remainders have to be added back here: 122095323 * 16 + 2 gives 1953525170 and 244190771
    // * 16 + 5 gives 3907052341. Dropping them would cut the end of the source short or start
    // before it.
    QCOMPARE(gApp.SegmentStart, first);
    QCOMPARE(gApp.SegmentEnd, end);
    QVERIFY(!gApp.SegmentRangeStale);
}

void TestSelectRegion::partialSelectionInUnits()
{
    auto dialog = MakeDialog(0, 7814037168);
    // Values set in the boxes have to reach the slider too, without Apply. Both are in units, not
    // sectors.
    dialog->StartingSectorSpinBox->setValue(1000);
    dialog->EndingSectorSpinBox->setValue(2000);
    QCOMPARE(dialog->SpanSlider()->lowerValue(), 1000);
    QCOMPARE(dialog->SpanSlider()->upperValue(), 2000);
    dialog->ApplyButton->click();
    // This source has the factor 3, so a unit is 24 sectors: 1000 * 24 is 24000 and 2000 * 24 is
    // 48000.
    QCOMPARE(gApp.SegmentStart, qint64(24000));
    QCOMPARE(gApp.SegmentEnd, qint64(48000));
}

void TestSelectRegion::startAboveEndSwaps()
{
    auto dialog = MakeDialog(0, 1000);
    // The end goes down to 400 first, so the start of 500 set next lies above it. The two are then
    // exchanged to 400 and 500 in the boxes and the slider at once, before Apply stores them.
    dialog->EndingSectorSpinBox->setValue(400);
    dialog->StartingSectorSpinBox->setValue(500);
    QCOMPARE(dialog->StartingSectorSpinBox->value(), 400);
    QCOMPARE(dialog->EndingSectorSpinBox->value(), 500);
    QCOMPARE(dialog->SpanSlider()->lowerValue(), 400);
    QCOMPARE(dialog->SpanSlider()->upperValue(), 500);
    dialog->ApplyButton->click();
    QCOMPARE(gApp.SegmentStart, qint64(400));
    QCOMPARE(gApp.SegmentEnd, qint64(500));
}

// Two ways to be invalid: a range of no length, where start and end are both 300, and a box whose
// text holds no number.
void TestSelectRegion::invalidRange_data()
{
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("endText");

    QTest::newRow("start equals end") << QStringLiteral("300") << QStringLiteral("300");
    QTest::newRow("empty start") << QString() << QStringLiteral("700");
}

void TestSelectRegion::invalidRange()
{
    QFETCH(QString, startText);
    QFETCH(QString, endText);

    auto dialog = MakeDialog(100, 1000);
    // Typed texts, not yet taken by the boxes.
    dialog->StartingSectorSpinBox->findChild<QLineEdit *>()->setText(startText);
    // The text goes into the box's inner line edit instead of through setValue(), which could not
    // leave a box empty. The validation has to deal with the text as it stands.
    dialog->EndingSectorSpinBox->findChild<QLineEdit *>()->setText(endText);
    MessageCatcher catcher(dialog.get());
    // The result is true for an invalid entry as well, so it does not tell whether the entry was
    // accepted. The message and the reset to the full range do.
    QVERIFY(dialog->ValidateAndStoreRange());
    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY2(catcher.messages.first().contains(QLatin1String("Invalid range selected.")),
             qPrintable(catcher.messages.first()));
    QVERIFY(catcher.messages.first().contains(
        QLatin1String("In case of invalid range, complete sectors will be selected by default.")));
    // The source starts at 100 and not at 0, so a fallback to zero would be told apart from a
    // fallback to the source's first sector.
    QCOMPARE(dialog->StartingSectorSpinBox->value(), 100);
    QCOMPARE(dialog->EndingSectorSpinBox->value(), 1000);
    QCOMPARE(gApp.SegmentStart, qint64(100));
    QCOMPARE(gApp.SegmentEnd, qint64(1000));
}

void TestSelectRegion::cancelReloadsSource_data()
{
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<int>("messages");

    QTest::newRow("whole disk") << quint8(DriveKindFixedDisk) << qint64(0) << qint64(500000) << 0;
    QTest::newRow("Linux volume") << quint8(DriveKindLinuxVolume) << qint64(2048) << qint64(90000) << 0;
    // Start and end are both 4096, an empty range, so reloading it brings up one message. The
    // bounds are still taken over as they are.
    QTest::newRow("volume of no sectors") << quint8(DriveKindVolume) << qint64(4096) << qint64(4096) << 1;
}

void TestSelectRegion::cancelReloadsSource()
{
    QFETCH(quint8, kind);
    QFETCH(qint64, first);
    QFETCH(qint64, end);
    QFETCH(int, messages);

    DiskRecord disk;
    VolumeRecord volume;
    // The records are filled with zeros first, so the fields this test does not set have a known
    // value when the dialog reads them.
    std::memset(&disk, 0, sizeof disk);
    std::memset(&volume, 0, sizeof volume);
    // A disk record carries only a sector count here, so its range starts at 0; a volume record
    // carries both bounds. The disk row must therefore keep `first` at 0.
    disk.SectorCount = end;
    volume.StartSector = first;
    volume.EndSector = end;
    Drive drive;
    std::memset(static_cast<void *>(&drive), 0, sizeof drive);
    drive.Kind = kind;
    // Record is an untyped pointer and Kind tells which record it points to, so the two must
    // agree. Both records live on this function's stack and have to outlast the click on Cancel.
    drive.Record = IsDiskKind(kind) ? static_cast<void *>(&disk) : static_cast<void *>(&volume);

    // A stale choice in the boxes and stale recorded bounds.
    auto dialog = MakeDialog(10, 20000);
    dialog->StartingSectorSpinBox->setValue(50);
    dialog->EndingSectorSpinBox->setValue(60);
    // Set only after MakeDialog(), so the dialog is first loaded with 10 to 20000 and the drive's
    // own bounds can come in only through Cancel.
    gApp.SelectedDrive = &drive;
    MessageCatcher catcher(dialog.get());
    dialog->CancelButton->click();
    // Cleared before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the global would keep pointing at a dead local.
    gApp.SelectedDrive = nullptr;
    QCOMPARE(catcher.messages.size(), messages);
    // Neither the old bounds 10 and 20000 nor the choice 50 to 60 may survive: both the source's
    // bounds and the stored segment come from the record.
    QCOMPARE(gApp.SegmentFirstSector, first);
    QCOMPARE(gApp.SegmentEndSector, end);
    QCOMPARE(gApp.SegmentStart, first);
    QCOMPARE(gApp.SegmentEnd, end);
    QVERIFY(!gApp.SegmentRangeStale);
}

void TestSelectRegion::keysDoNotClose()
{
    auto dialog = MakeDialog(0, 1000);
    // MakeDialog() leaves the dialog hidden, and isVisible() can only show that a key did not
    // close it if it was visible before.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(dialog.get(), key);
        QVERIFY(dialog->isVisible());
    }
    dialog->close();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(gApp.SegmentEnd, qint64(1000));
}

void TestSelectRegion::geometryPerLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QRect>("label3");
    QTest::addColumn<QRect>("startBox");
    QTest::addColumn<QRect>("cancel");
    QTest::addColumn<QRect>("apply");

    QTest::newRow("EN") << int(LanguageEN) << 1.0f << QRect(31, 112, 102, 18) << QRect(148, 108, 90, 25)
                        << QRect(476, 278, 72, 25) << QRect(565, 278, 72, 25);
    QTest::newRow("KO") << int(LanguageKO) << 1.0f << QRect(31, 112, 102, 18) << QRect(148, 108, 90, 25)
                        << QRect(476, 278, 72, 25) << QRect(565, 278, 72, 25);
    // The German label is wider, 120 instead of 102, but still ends before the box at 148. The DU
    // label of 140 would end at 171, so there the box moves to 168 while the buttons keep the
    // German places.
    QTest::newRow("DE") << int(LanguageDE) << 1.0f << QRect(31, 112, 120, 18) << QRect(148, 108, 90, 25)
                        << QRect(460, 278, 80, 25) << QRect(558, 278, 80, 25);
    QTest::newRow("DU") << int(LanguageDU) << 1.0f << QRect(31, 112, 140, 18) << QRect(168, 108, 90, 25)
                        << QRect(460, 278, 80, 25) << QRect(558, 278, 80, 25);
    // Scaled numbers are cut off, not rounded: 31 * 1.5 is 46.5 and becomes 46, 25 * 1.5 is 37.5
    // and becomes 37, and 565 * 1.5 is 847.5 and becomes 847.
    QTest::newRow("EN at 1.5") << int(LanguageEN) << 1.5f << QRect(46, 168, 153, 27) << QRect(222, 162, 135, 37)
                               << QRect(714, 417, 108, 37) << QRect(847, 417, 108, 37);
}

void TestSelectRegion::geometryPerLanguage()
{
    QFETCH(int, language);
    QFETCH(float, scale);
    QFETCH(QRect, label3);
    QFETCH(QRect, startBox);
    QFETCH(QRect, cancel);
    QFETCH(QRect, apply);

    // Language and scale are set before the dialog is constructed, since the geometry is read
    // straight after the constructor with no further call.
    SetLanguageFlags(language);
    gApp.UiScale = scale;
    SelectRegionDlg dialog;
    QCOMPARE(dialog.Label3->geometry(), label3);
    QCOMPARE(dialog.StartingSectorSpinBox->geometry(), startBox);
    QCOMPARE(dialog.CancelButton->geometry(), cancel);
    QCOMPARE(dialog.ApplyButton->geometry(), apply);
    QCOMPARE(dialog.size(), QSize(int(661 * scale), int(323 * scale)));
}

void TestSelectRegion::scaleAtUnitScale()
{
    SelectRegionDlg dialog;
    dialog.CreateSpanSlider();
    QList<int> numbers, numberWidths, longTicks, shortTicks;
    // The labels of the scale are told apart by their looks: a text makes a number, an empty label
    // 10 high a long tick, the rest short ticks. The lists keep the order of the children, so
    // creating the labels in another order would fail the comparisons.
    for (QLabel *label : dialog.ScaleFrame->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            numbers << label->x();
            numberWidths << label->width();
        } else if (label->height() == 10) {
            longTicks << label->x();
        } else {
            shortTicks << label->x();
        }
    }
    QCOMPARE(numbers, (QList<int>{0, 56, 114, 174, 234, 294, 354, 414, 474, 534, 579}));
    QCOMPARE(numberWidths.last(), 25);
    QCOMPARE(longTicks, (QList<int>{0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 599}));
    // The 11 long ticks leave 10 gaps with 4 short ticks each. They stand 12 apart, and the
    // multiples of 60 are left out because a long tick is there, so 48 is followed by 72.
    QCOMPARE(shortTicks.size(), 40);
    QCOMPARE(shortTicks.mid(0, 5), (QList<int>{12, 24, 36, 48, 72}));
    QCOMPARE(shortTicks.last(), 588);
    QCOMPARE(dialog.SpanSlider()->geometry(), QRect(24, 232, 615, 13));
    QCOMPARE(dialog.TitleTextLabel()->text(), QStringLiteral("Select Disk Segment"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Salvorix"));
}

void TestSelectRegion::themes()
{
    // Pictures are written only when this variable is set; otherwise the test leaves no files
    // behind.
    const QString dir = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
        gApp.Theme = theme;
        // The theme is set before a new dialog is built for each round, so no colours carry over
        // from the theme before.
        auto dialog = MakeDialog(0, 7814037168);
        dialog->ApplyThemeFrame();
        dialog->ApplyThemePalette();
        dialog->ApplyThemeLabels();
        dialog->ApplyButtonStyle();
        dialog->ApplySliderStyle();
        dialog->ApplySpinBoxStyle();
        dialog->ApplyThemeScaleLines();
        const QColor frame = dialog->m_pBackgroundFrame->palette().color(QPalette::Window);
        QCOMPARE(frame, theme == ThemeLight ? QColor(229, 224, 224)
                        : theme == ThemeDark ? QColor(58, 58, 58) : QColor(105, 144, 145));
        // Only the light theme has black label text; the other two share the same light grey
        // although their frames differ.
        QCOMPARE(dialog->Label3->palette().color(QPalette::WindowText),
                 theme == ThemeLight ? QColor(Qt::black) : QColor(223, 223, 223));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QPixmap picture = dialog->grab();
        QVERIFY(!picture.isNull());
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            picture.save(dir + QStringLiteral("/select_region_%1.png").arg(theme));
        }
        dialog->hide();
    }
}

// The include of the moc output below is needed because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestSelectRegion)
#include "tst_select_region.moc"
