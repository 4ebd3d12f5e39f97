// Thumbnails of found pictures on a scanned FAT32 image (make_thumb_images.sh:
// 200 cjpeg JPEGs, ImageMagick PNG and BMP pictures, a JPEG zeroed from its
// scan header on, text files and folders) in the thumbnail view of a page
// of fixed size: after a pass exactly the picture items in sight are
// rendered, each like djpeg -scale 1/8 and convert -resize WxH! of its
// original; other items carry their type icon at the thumbnail size; the
// zeroed JPEG keeps its icon and is not tried again; a new thumbnail size
// renders again; the triggers of a pass; nothing left in the private
// temporary folder. Passes are waited for through the convert thread's end
// and the page's queued call.
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FatScanSupport.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "PreviewTempFiles.h"
#include "ThumbnailOracle.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/preview/extract/PreviewExtract.h"
#include "ui/preview/kinds/FileTypeClasses.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QDir>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kStore = QStringLiteral("Vorlith|DiroRavoreroZuzi");

} // namespace

class TestThumbnailPass : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;
    QByteArray m_imageSum;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;

    QListWidget *List() const { return m_page->m_pThumbList; }

    QList<ImageItem *> Items() const
    {
        QList<ImageItem *> items;
        for (int i = 0; i < List()->count(); ++i)
            items << static_cast<ImageItem *>(List()->item(i));
        return items;
    }

    ImageItem *Item(const QString &name) const
    {
        for (ImageItem *item : Items())
            if (item->m_FullName.compare(name, Qt::CaseInsensitive) == 0)
                return item;
        return nullptr;
    }

    bool InSight(ImageItem *item) const
    {
        const QRect area = List()->visualItemRect(item);
        return !(area.top() < 0 && area.bottom() < 0) && area.top() < List()->rect().height();
    }

    // Runs `trigger` and waits for the pass it starts: the convert thread's
    // end, then the page's queued call of the pass (posted before the end).
    bool Pass(const std::function<void()> &trigger)
    {
        QSignalSpy finished(&m_page->m_ConvertImageThread, &QThread::finished);
        trigger();
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000))
            return false;
        QCoreApplication::sendPostedEvents(m_page.get(), QEvent::MetaCall);
        return true;
    }

    // Runs `trigger` and lets every zero-delay call queued by it run: true
    // when no pass was started meanwhile.
    bool NoPass(const std::function<void()> &trigger)
    {
        QSignalSpy started(&m_page->m_ConvertImageThread, &QThread::started);
        trigger();
        bool after = false;
        QTimer::singleShot(0, [&after] { after = true; });
        if (!QTest::qWaitFor([&] { return after; }, 10000))
            return false;
        return started.isEmpty();
    }

    // The root folder's listing in the thumbnail view; with the setting on,
    // the pass it queues has run.
    void ShowRoot()
    {
        gPageState.ThumbIconSize = {{62, 62}};
        QTreeWidgetItem *root = m_page->m_pNormalListTree->topLevelItem(0);
        QVERIFY(root);
        const auto list = [&] {
            m_page->ShowRightThumbAndListWidgetItem(root);
        };
        gPageState.ThumbViewShown = 1;
        gApp.DetailsViewActive = 0;
        if (m_settings.stores[kStore].value(QStringLiteral("ShowThumbPreview")).toBool())
            QVERIFY(Pass(list));
        else
            QVERIFY(NoPass(list));
        QVERIFY(List()->count() >= 230);
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        if (!HasFatTools())
            QSKIP("mtools, dosfstools or sleuthkit missing");
        for (const char *tool : {"djpeg", "convert"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("libjpeg-turbo-progs and ImageMagick are needed");
        gApp.Product = ProductDataRecovery;
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_thumb_images.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_image = m_dir.filePath(QStringLiteral("thumbs.img"));
        m_imageSum = FileSha256(m_image);
        gApp.UiScale = 1.0;
        m_page = std::make_unique<ScanResultPageWdgt>();
        ScanFatImage(*m_page, m_image);
        m_page->resize(1000, 640);
        m_page->show();
        m_page->m_pRightTree->hide();
        List()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
        QCOMPARE(FileSha256(m_image), m_imageSum);
    }

    void init()
    {
        m_settings.stores.clear();
        m_settings.stores[kStore].insert(QStringLiteral("ShowThumbPreview"), true);
    }

    void cleanup()
    {
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        QVERIFY(!m_page || List()->verticalScrollBar()->isEnabled());
        QCOMPARE(LeftPreviewFiles(), QStringList());
        gApp.RightPaneFillBusy = 0;
        gPageState.ThumbViewShown = 1;
    }

    // One pass over the first screenful: the picture items in sight are
    // rendered at 62 px, each like its original scaled down by djpeg and
    // convert; those below are not; other items reached carry their type
    // icon at the thumbnail size.
    void firstScreenful()
    {
        ShowRoot();
        int rendered = 0;
        int below = 0;
        for (ImageItem *item : Items()) {
            if (!IsPictureExtension(item->m_SecondText))
                continue;
            const bool sight = InSight(item);
            QCOMPARE(bool(item->m_IconFinal), sight);
            if (!sight) {
                ++below;
                continue;
            }
            QCOMPARE(item->m_ThumbWidth, 62);
            QCOMPARE(item->m_ThumbHeight, 62);
            ++rendered;
            if (item->m_FullName.compare(QLatin1String("zeroed.jpg"), Qt::CaseInsensitive) == 0)
                continue;
            const QImage shown = item->icon().pixmap(QSize(62, 62)).toImage();
            QCOMPARE(shown.size(), QSize(62, 62));
            const QImage expected = Oracle(m_dir.filePath(QStringLiteral("src/")) + item->m_FullName.toLower(), 62);
            const double error = MeanError(shown, expected);
            QVERIFY2(error < 10, qPrintable(QStringLiteral("%1: %2").arg(item->m_FullName).arg(error)));
        }
        QVERIFY2(rendered >= 10, qPrintable(QString::number(rendered)));
        QVERIFY(below > 100);
    }

    // The zeroed JPEG, scrolled into sight: it keeps its type icon and counts
    // as rendered; scrolled away and back, no picture is extracted again. A
    // picture cut off at the top edge is rendered.
    void brokenPictureNotTriedAgain()
    {
        // Its one try: the decoder gives up on the zeroed scan.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Corrupt JPEG data: \\d+ extraneous bytes before marker 0xd9$")));
        QTest::ignoreMessage(QtWarningMsg, "Invalid JPEG file structure: missing SOS marker");
        ShowRoot();
        ImageItem *zeroed = Item(QStringLiteral("zeroed.jpg"));
        QVERIFY(zeroed);
        const qint64 icon = zeroed->icon().cacheKey();
        QScrollBar *bar = List()->verticalScrollBar();
        if (!InSight(zeroed))
            QVERIFY(Pass([&] { List()->scrollToItem(zeroed, QAbstractItemView::PositionAtCenter); }));
        // Value 0 starts no pass: the look comes back to 1 at least.
        const int back = qMax(bar->value(), 1);
        if (bar->value() != back)
            QVERIFY(Pass([&] { bar->setValue(back); }));
        QVERIFY(InSight(zeroed));
        QCOMPARE(int(zeroed->m_IconFinal), 1);
        QCOMPARE(zeroed->icon().cacheKey(), icon);

        QVERIFY(Pass([&] { bar->setValue(bar->maximum()); }));
        const quint32 before = TakePreviewFileCounter();
        QVERIFY(Pass([&] { bar->setValue(back); }));
        QCOMPARE(TakePreviewFileCounter(), before + 1); // nothing extracted between the two looks
        QCOMPARE(zeroed->icon().cacheKey(), icon);

        // Half a row further: the first row in sight is cut at the top.
        ImageItem *cut = nullptr;
        QVERIFY(Pass([&] { bar->setValue(back + List()->visualItemRect(zeroed).height() / 2 + 1); }));
        for (ImageItem *item : Items()) {
            const QRect area = List()->visualItemRect(item);
            if (area.top() < 0 && area.bottom() >= 0 && IsPictureExtension(item->m_SecondText))
                cut = item;
        }
        QVERIFY(cut);
        QCOMPARE(int(cut->m_IconFinal), 1);
        QCOMPARE(cut->m_ThumbWidth, 62);
    }

    // A new thumbnail size (scale 1.25: 77 px) renders the items in sight
    // again at that size.
    void newSizeRendersAgain()
    {
        ShowRoot();
        ImageItem *first = nullptr;
        for (ImageItem *item : Items())
            if (!first && IsPictureExtension(item->m_SecondText) && InSight(item)
                && item->m_FullName.compare(QLatin1String("zeroed.jpg"), Qt::CaseInsensitive) != 0)
                first = item;
        QVERIFY(first && first->m_ThumbWidth == 62);
        gPageState.ThumbIconSize = {{77, 77}};
        QVERIFY(Pass([&] { m_page->OnVerticalSliderChangedThread(); }));
        QCOMPARE(first->m_ThumbWidth, 77);
        // Every other item up to the first picture below the view has its
        // type icon redrawn at the new size.
        for (ImageItem *item : Items()) {
            const bool picture = IsPictureExtension(item->m_SecondText);
            if (picture && List()->visualItemRect(item).top() >= List()->rect().height())
                break;
            if (!picture)
                QCOMPARE(item->m_ThumbWidth, 77);
        }
        QCOMPARE(first->icon().pixmap(QSize(77, 77)).toImage().size(), QSize(77, 77));
        const QImage expected = Oracle(m_dir.filePath(QStringLiteral("src/")) + first->m_FullName.toLower(), 77);
        QVERIFY(MeanError(first->icon().pixmap(QSize(77, 77)).toImage(), expected) < 10);
        gPageState.ThumbIconSize = {{62, 62}};
    }

    // With "CovertThumbPreview" set each picture goes through the
    // conversion first: the same thumbnails, and neither the extracted nor
    // the converted file is left (cleanup looks).
    void convertedFirst()
    {
        m_settings.stores[kStore].insert(QStringLiteral("CovertThumbPreview"), true);
        ShowRoot();
        int compared = 0;
        for (ImageItem *item : Items()) {
            if (!IsPictureExtension(item->m_SecondText) || !InSight(item) || compared >= 5
                || item->m_FullName.compare(QLatin1String("zeroed.jpg"), Qt::CaseInsensitive) == 0)
                continue;
            QCOMPARE(int(item->m_IconFinal), 1);
            const QImage expected = Oracle(m_dir.filePath(QStringLiteral("src/")) + item->m_FullName.toLower(), 62);
            QVERIFY2(MeanError(item->icon().pixmap(QSize(62, 62)).toImage(), expected) < 10, qPrintable(item->m_FullName));
            ++compared;
        }
        QCOMPARE(compared, 5);
    }

    // What starts a pass and what does not.
    void triggers_data()
    {
        QTest::addColumn<QString>("setting"); // "on", "off", "missing"
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("fillBusy");
        QTest::addColumn<bool>("pass");
        QTest::newRow("setting on, scrolled") << "on" << 40 << false << true;
        QTest::newRow("setting off") << "off" << 40 << false << false;
        QTest::newRow("setting missing") << "missing" << 40 << false << false;
        QTest::newRow("back at the top") << "on" << 0 << false << false;
        QTest::newRow("right pane being filled") << "on" << 40 << true << false;
    }

    void triggers()
    {
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(bool, fillBusy);
        QFETCH(bool, pass);
        ShowRoot();
        m_settings.stores[kStore].remove(QStringLiteral("ShowThumbPreview"));
        if (setting != QLatin1String("missing"))
            m_settings.stores[kStore].insert(QStringLiteral("ShowThumbPreview"), setting == QLatin1String("on"));
        gApp.RightPaneFillBusy = fillBusy ? 1 : 0;
        const auto trigger = [&] { m_page->OnStepChange(value); };
        if (pass)
            QVERIFY(Pass(trigger));
        else
            QVERIFY(NoPass(trigger));
    }

    // A trigger while a pass runs (the busy flag set) adds no pass; leaving
    // the thumbnail view during a pass ends it at the next item.
    void passGuards()
    {
        m_settings.stores[kStore].insert(QStringLiteral("ShowThumbPreview"), false);
        ShowRoot();
        QList<QPair<int, int>> before;
        for (ImageItem *item : Items())
            before << qMakePair(int(item->m_ThumbWidth), int(item->m_IconFinal));
        gApp.PreviewExtractBusy = 1;
        m_page->OnVerticalSliderChanged();
        gApp.PreviewExtractBusy = 0;
        QList<QPair<int, int>> after;
        for (ImageItem *item : Items())
            after << qMakePair(int(item->m_ThumbWidth), int(item->m_IconFinal));
        QCOMPARE(after, before);

        // Left at the first turn of the event loop: item 0 at most is done.
        QTimer::singleShot(0, [] { gPageState.ThumbViewShown = 0; });
        m_page->OnVerticalSliderChanged();
        int done = 0;
        for (ImageItem *item : Items())
            done += IsPictureExtension(item->m_SecondText) && item->m_IconFinal;
        QVERIFY2(done <= 1, qPrintable(QString::number(done)));
        QVERIFY(List()->verticalScrollBar()->isEnabled());
    }

    // A source of a drive kind outside the extractors' table: every picture
    // in sight is rendered without a picture (its icon kept).
    void sourceWithoutExtractor()
    {
        Drive *drive = gApp.SelectedDrive;
        QVERIFY(drive);
        ShowRoot(); // with the FAT road, to know the listing
        m_settings.stores[kStore].insert(QStringLiteral("ShowThumbPreview"), false);
        ShowRoot(); // again, unrendered
        const quint8 kind = drive->Kind;
        drive->Kind = 8;
        QHash<ImageItem *, qint64> icons;
        for (ImageItem *item : Items())
            icons.insert(item, item->icon().cacheKey());
        const bool passed = Pass([&] { m_page->OnVerticalSliderChangedThread(); });
        drive->Kind = kind;
        QVERIFY(passed);
        int inSight = 0;
        for (ImageItem *item : Items()) {
            if (!IsPictureExtension(item->m_SecondText) || !InSight(item))
                continue;
            ++inSight;
            QCOMPARE(int(item->m_IconFinal), 1);
            QCOMPARE(item->icon().cacheKey(), icons.value(item));
        }
        QVERIFY(inSight >= 10);
    }
};

QTEST_MAIN(TestThumbnailPass)
#include "tst_thumbnail_pass.moc"
