// The picture roads of the preview on a scanned FAT32 image (cjpeg,
// ImageMagick and raw photos, live, fragmented and deleted): each picture
// shown as its decoder reads the original, scaled into the pane keeping its
// aspect when larger; the re-encoding setting; a damaged JPEG; the raw road
// through the photo's embedded JPEG; a damaged JPEG through the thumbnail
// its extent block names; the temporary files gone, the busy
// mark clear and the image unchanged after every road.
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FatScanSupport.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "PreviewTempFiles.h"
#include "model/FoundEntry.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kStore = QStringLiteral("Vorlith|DiroRavoreroZuzi");

QImage Decoded(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// A JPEG whose scan data are zeroed: the decoder says so as it gives up.
void ExpectDecoderComplaints()
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Corrupt JPEG data: \\d+ extraneous bytes before marker 0xd9$")));
    QTest::ignoreMessage(QtWarningMsg, "Invalid JPEG file structure: missing SOS marker");
}

QString NameOf(const FoundEntry &e)
{
    int n = 0;
    while (e.name && n < 255 && e.name[n])
        ++n;
    return e.name ? QString::fromUtf16(e.name, n) : QString();
}

} // namespace

class TestPicturePreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;
    QByteArray m_imageSum;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;

    FoundEntry *Entry(const QString &name)
    {
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            const QString n = NameOf(*e);
            if (!IsFolderEntry(*e) && (n == name || (IsDeletedEntry(*e) && n.endsWith(name.mid(1)))))
                return e;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        if (!HasFatTools())
            QSKIP("mtools, dosfstools or sleuthkit missing");
        const QString header = qEnvironmentVariable("SX_HEADER_FILE");
        QVERIFY2(QFile::exists(header), qPrintable(header));
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = header;
        gApp.LoadFileHeaderRecords();
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_preview_images.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_image = m_dir.filePath(QStringLiteral("preview512.img"));
        m_imageSum = FileSha256(m_image);
        m_page = std::make_unique<ScanResultPageWdgt>();
        ScanFatImage(*m_page, m_image);
        QVERIFY(Entry(QStringLiteral("photo.jpg")));
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
    }

    void init() { m_settings.stores.clear(); }

    void cleanup()
    {
        if (m_page)
            m_page->PreviewWindow()->hide();
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        QCOMPARE(LeftPreviewFiles(), QStringList());
    }

    void picturesShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("original"); // below the fixture folder
        QTest::addColumn<bool>("convert");
        QTest::newRow("JPEG, larger than the pane") << "photo.jpg" << "src/photo.jpg" << false;
        QTest::newRow("JPEG, fragmented") << "frag.jpg" << "src/frag.jpg" << false;
        QTest::newRow("JPEG, deleted") << "gone.jpg" << "src/gone.jpg" << false;
        QTest::newRow("JPEG with a thumbnail") << "thumb.jpg" << "src/thumb.jpg" << false;
        QTest::newRow("BMP") << "big.bmp" << "src/big.bmp" << false;
        QTest::newRow("TIFF") << "big.tif" << "src/big.tif" << false;
        QTest::newRow("PNG, smaller than the pane") << "small.png" << "src/small.png" << false;
        QTest::newRow("GIF, smaller than the pane") << "small.gif" << "src/small.gif" << false;
        QTest::newRow("camera raw: its embedded JPEG") << "canon.CR2" << "canon.CR2.preview.jpg" << false;
        QTest::newRow("converted: BMP through a PNG") << "big.bmp" << "src/big.bmp" << true;
        QTest::newRow("converted: JPEG re-encoded") << "photo.jpg" << "src/photo.jpg" << true;
    }
    void picturesShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, original);
        QFETCH(bool, convert);
        m_settings.stores[kStore].insert(QStringLiteral("ConvertPreview"), convert);
        const FoundEntry *e = Entry(name);
        QVERIFY2(e, qPrintable(name));
        m_page->Previewer().ShowFilePreview(e->id, kAttrFile, e->fsKind, name);
        QPreviewWindow *w = m_page->PreviewWindow();
        QVERIFY(w->isVisible());
        CustomPreviewLabel *label = w->m_pPreviewLabel;
        QVERIFY(label->isVisible());
        QVERIFY2(!label->m_pHeadlineLabel->isVisible(), qPrintable(label->m_pHeadlineLabel->text()));
        QVERIFY(!w->m_pFormatsLink->isVisible() && !w->m_pKnowMoreLink->isVisible());
        const QPixmap *shown = label->pixmap();
        QVERIFY(shown && !shown->isNull());

        QImage expected = Decoded(m_dir.filePath(original));
        QVERIFY(!expected.isNull());
        if (convert && name.endsWith(QLatin1String(".jpg"))) {
            // What the re-encoding made of the picture, not the picture.
            const QString again = m_dir.filePath(QStringLiteral("again.jpg"));
            QVERIFY(QImageWriter(again, "jpeg").write(Decoded(m_dir.filePath(original))));
            const QImage reencoded = Decoded(again);
            QVERIFY(reencoded.convertToFormat(QImage::Format_ARGB32) != expected.convertToFormat(QImage::Format_ARGB32));
            expected = reencoded;
        }
        // 1000 x 750 pictures are larger than the pane, 200 x 150 smaller.
        const QSize pane = label->size();
        const bool larger = expected.width() > pane.width() || expected.height() > pane.height();
        QCOMPARE(larger, expected.width() > 200);
        if (larger)
            expected = expected.scaled(pane, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shown->size(), expected.size());
        QVERIFY(shown->toImage().convertToFormat(QImage::Format_ARGB32)
                == expected.convertToFormat(QImage::Format_ARGB32));
    }

    // Pictures that do not load: a JPEG whose scan is gone has no
    // recorded preview on this volume.
    void notLoaded()
    {
        const FoundEntry *e = Entry(QStringLiteral("damaged.jpg"));
        QVERIFY(e);
        ExpectDecoderComplaints();
        m_page->Previewer().ShowFilePreview(e->id, kAttrFile, e->fsKind, QStringLiteral("damaged.jpg"));
        QPreviewWindow *w = m_page->PreviewWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(w->m_pPreviewLabel->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
        QVERIFY(w->m_pKnowMoreLink->isVisible());
    }

    // A JPEG whose scan data are gone, shown through the thumbnail the
    // extent block names (read through the file's clusters), the second
    // pair after a first that does not load; "No Preview" when neither
    // loads or the first read would exceed 1 GiB.
    void embeddedPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint64>>("pairs"); // -1: the thumbnail's offset, -2: its length
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("length1After"); // in the model
        const QString jpeg = QStringLiteral("thumbbad.jpg");
        QTest::newRow("first pair") << jpeg << QList<qint64>{-1, -2, 0, 0} << true << qint64(-2);
        QTest::newRow("second after a first that does not load")
            << jpeg << QList<qint64>{1, 100, -1, -2} << true << qint64(100);
        QTest::newRow("only the second") << jpeg << QList<qint64>{0, 0, -1, -2} << true << qint64(0);
        QTest::newRow("neither loads") << jpeg << QList<qint64>{1, 100, 2, 100} << false << qint64(100);
        QTest::newRow("first read above 1 GiB: refused, no second")
            << jpeg << QList<qint64>{-1, 0x7fffffff, -1, -2} << false << qint64(0x7fffffff);
        // The raw road of a DCR: its first picture's length made 0 in the
        // model, the second shown.
        QTest::newRow("DCR") << QStringLiteral("thumbbad.DCR") << QList<qint64>{1, 100, -1, -2} << true << qint64(0);
    }
    void embeddedPicture()
    {
        QFETCH(QString, name);
        QFETCH(QList<qint64>, pairs);
        QFETCH(bool, shown);
        QFETCH(qint64, length1After);
        FoundEntry *e = Entry(QStringLiteral("thumbbad.jpg"));
        QVERIFY(e);
        QFile photo(m_dir.filePath(QStringLiteral("src/thumbbad.jpg")));
        QFile thumb(m_dir.filePath(QStringLiteral("thumbbad.jpg.thumb.jpg")));
        QVERIFY(photo.open(QIODevice::ReadOnly) && thumb.open(QIODevice::ReadOnly));
        const QByteArray thumbnail = thumb.readAll();
        const int offset = photo.readAll().indexOf(thumbnail);
        QVERIFY(!thumbnail.isEmpty() && offset > 0);
        if (!e->extent) {
            e->extent = new FoundEntryExtent{};
            e->extentKind = kExtentKindBlock;
        }
        for (int i = 0; i < 4; ++i)
            e->extent->values[i] = quint32(pairs[i] == -1 ? offset : pairs[i] == -2 ? thumbnail.size() : pairs[i]);
        // The JPEG itself is tried first (the raw road goes to its pictures).
        if (name.endsWith(QLatin1String(".jpg")))
            ExpectDecoderComplaints();
        m_page->Previewer().ShowFilePreview(e->id, kAttrFile, e->fsKind, name);
        QCOMPARE(qint64(e->extent->values[1]), length1After == -2 ? qint64(thumbnail.size()) : length1After);
        QPreviewWindow *w = m_page->PreviewWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(w->m_pLoadingMovie->state(), QMovie::NotRunning);
        CustomPreviewLabel *label = w->m_pPreviewLabel;
        if (!shown) {
            QCOMPARE(label->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
            return;
        }
        const QPixmap *picture = label->pixmap();
        QVERIFY(picture && !picture->isNull());
        QImage expected = Decoded(thumb.fileName());
        QVERIFY(!expected.isNull());
        QCOMPARE(picture->toImage().convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(FileSha256(m_image), m_imageSum);
    }

    // Two previews of one entry copy into two files; neither stays.
    void namesAndSource()
    {
        const FoundEntry *e = Entry(QStringLiteral("small.png"));
        QVERIFY(e);
        FoundEntry copy = *e;
        const QString first = m_page->Previewer().GetFatFileForPreview(copy, qint64(copy.size), QStringLiteral("small.png"), false);
        const QString second = m_page->Previewer().GetFatFileForPreview(copy, qint64(copy.size), QStringLiteral("small.png"), false);
        QVERIFY(first != second);
        QCOMPARE(FileSha256(first), FileSha256(second));
        // Without the loading display the window is left alone; with it,
        // this reader's road does not show a hidden window either, and puts
        // the placeholder and the links back at its end.
        QVERIFY(!m_page->PreviewWindow()->isVisible());
        const QString third = m_page->Previewer().GetFatFileForPreview(copy, qint64(copy.size), QStringLiteral("small.png"), true);
        QPreviewWindow *w = m_page->PreviewWindow();
        QVERIFY(!w->isVisible());
        QVERIFY(w->m_pFormatsLink->isVisibleTo(w) && !w->m_pKnowMoreLink->isVisibleTo(w));
        QVERIFY(!w->m_pPreviewLabel->m_pHeadlineLabel->isVisibleTo(w));
        QCOMPARE(w->m_pLoadingMovie->state(), QMovie::NotRunning);
        QCOMPARE(FileSha256(third), FileSha256(first));
        QFile::remove(first);
        QFile::remove(second);
        QFile::remove(third);
        QCOMPARE(FileSha256(m_image), m_imageSum);
    }
};

QTEST_MAIN(TestPicturePreview)
#include "tst_picture_preview.moc"
