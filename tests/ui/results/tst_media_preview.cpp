// The media road of the preview from a result page: files of a scanned
// FAT32 volume (an H.264 movie, a WAVE tone, a video-CD track and a text
// ".dat") copied byte for byte and played by the window's player to their
// end; a ".dat" that is no video-CD track goes to the document road or to
// "No Preview" by product, its probe copy removed; a camera movie found by
// its content on a removable card rebuilt (make_camera_movie.py's layouts,
// ffmpeg's framemd5 of the rebuilt movie against the original's) and
// played, the plain copy where no media box is found or the card is a
// fixed volume. The busy mark is clear after every road.
#include "VolumeIds.h"
#include "../kit/KitTestSupport.h"
#include "../../saving/SavingSupport.h"
#include "FakePlatform.h"
#include "FatScanSupport.h"
#include "FixtureRun.h"
#include "model/FoundEntry.h"
#include "platform/PrivateTempFolder.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/player/Player.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

constexpr int kPlayTimeoutMs = 120000;

QString NameOf(const FoundEntry &e)
{
    int n = 0;
    while (e.name && n < 255 && e.name[n])
        ++n;
    return e.name ? QString::fromUtf16(e.name, n) : QString();
}

QStringList LeftFiles()
{
    return QDir(platform::PrivateTempFolder()).entryList({QStringLiteral("*Scanned*")}, QDir::Files);
}

// The small messages opened while `during` runs, "title|text", closed.
QStringList SmallMessages(const std::function<void()> &during)
{
    QStringList said;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *small = qobject_cast<ExtendedSmallMessageDlg *>(top); small && small->isVisible()) {
                said << small->TitleTextLabel()->text() + QLatin1Char('|')
                            + small->textEdit->toPlainText().simplified();
                small->close();
            }
        }
    });
    watcher.start(10);
    during();
    watcher.stop();
    return said;
}

// ffmpeg's per-frame digests of the video stream of `path`.
QStringList FrameDigests(const QString &path)
{
    int code = -1;
    const QString out = savetest::Run(QStringLiteral("ffmpeg"),
                                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                       QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-f"),
                                       QStringLiteral("framemd5"), QStringLiteral("-")},
                                      &code);
    QStringList digests;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')))
            digests << line.section(QLatin1Char(','), -1).trimmed();
    return code == 0 ? digests : QStringList();
}

} // namespace

class TestMediaPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;

    FoundEntry *Entry(const QString &name)
    {
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && NameOf(*e) == name)
                return e;
        return nullptr;
    }

    Player *ThePlayer() const { return m_page->PreviewWindow()->m_pPlayer; }

    // Opens the entry's preview as a list's activation does and waits for
    // the player's end; the status texts and the time label at the end.
    struct Played
    {
        bool ended = false;
        QString label;
    };
    // The preview builds the player on its first media file and starts it
    // before it returns; the end comes through the event loop afterwards.
    Played OpenAndPlay(const std::function<void()> &open)
    {
        Played played;
        open();
        if (!ThePlayer())
            return played;
        QMediaPlayer *media = ThePlayer()->mediaPlayer();
        const QMetaObject::Connection watch =
            connect(media, &QMediaPlayer::mediaStatusChanged, this, [&](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia) {
                    played.ended = true;
                    played.label = ThePlayer()->timeLabel()->text();
                }
            });
        (void)QTest::qWaitFor([&] { return played.ended || media->error() != QMediaPlayer::NoError; },
                              kPlayTimeoutMs);
        disconnect(watch);
        return played;
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        if (!HasFatTools())
            QSKIP("mtools, dosfstools or sleuthkit missing");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_media_volume.sh"), {m_dir.path()}, 120000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        gApp.Product = ProductDataRecovery;
        m_page = std::make_unique<ScanResultPageWdgt>();
        ScanFatImage(*m_page, m_dir.filePath(QStringLiteral("media.img")));
        QVERIFY(Entry(QStringLiteral("clip.mp4")));
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        DeleteExFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
    }

    void init() { gApp.Product = ProductDataRecovery; }

    void cleanup()
    {
        if (m_page) {
            if (ThePlayer())
                ThePlayer()->mediaPlayer()->stop();
            m_page->PreviewWindow()->hide();
            m_page->Previewer().DeleteTempPreviewFiles();
        }
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        QCOMPARE(LeftFiles(), QStringList());
    }

    // Each file copied whole through the FAT reader and played to its end
    // by the window's player; the next preview removes the copy.
    void playsFromTheVolume_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("total");
        QTest::newRow("H.264 movie") << "clip.mp4" << "media/clip.mp4" << "/ 00:03";
        QTest::newRow("WAVE tone") << "tone.wav" << "media/tone.wav" << "/ 00:03";
        // MPEG program streams report 2.94 s.
        QTest::newRow("video-CD track") << "AVSEQ01.DAT" << "media/clip.dat" << "/ 00:02";
    }
    void playsFromTheVolume()
    {
        QFETCH(QString, name);
        QFETCH(QString, original);
        QFETCH(QString, total);
        FoundEntry *entry = Entry(name);
        QVERIFY(entry);
        const Played played = OpenAndPlay([&] { m_page->Previewer().OpenFilePreview(entry->id, kAttrFile, FsFat); });
        QVERIFY(ThePlayer());
        QVERIFY2(played.ended, qPrintable(ThePlayer()->mediaPlayer()->errorString()));
        QVERIFY2(played.label.endsWith(total), qPrintable(played.label));

        QPreviewWindow *window = m_page->PreviewWindow();
        QVERIFY(window->isVisible());
        QVERIFY(ThePlayer()->isVisible());
        QVERIFY(!window->m_pPreviewLabel->isVisible());
        QVERIFY(!window->m_pFormatsLink->isVisible() && !window->m_pKnowMoreLink->isVisible());
        // Only the played copy is left: a ".dat" file's probe is gone.
        QCOMPARE(m_page->Previewer().TempPreviewFiles().size(), 1);
        const QString copy = m_page->Previewer().TempPreviewFiles().first();
        QCOMPARE(LeftFiles(), QStringList{QFileInfo(copy).fileName()});
        QCOMPARE(savetest::ReadBytes(copy), savetest::ReadBytes(m_dir.filePath(original)));

        // The next preview stops the player and removes the copy.
        m_page->Previewer().ShowFilePreview(Entry(QStringLiteral("NOTES.DAT"))->id, kAttrFile, FsFat, QStringLiteral("x.xyz"));
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(ThePlayer()->mediaPlayer()->state(), QMediaPlayer::StoppedState);
        QVERIFY(!ThePlayer() || !ThePlayer()->isVisible());
    }

    // A ".dat" file without "RIFF" and "CDXA": the document road in the
    // data product, "No Preview" in the photo product; the probe copy is
    // removed and nothing plays.
    void datWithoutTrack_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("noPreview");
        QTest::newRow("data product") << int(ProductDataRecovery) << QStringList{} << false;
        QTest::newRow("photo product") << int(ProductPhotoRecovery) << QStringList{} << true;
    }
    void datWithoutTrack()
    {
        QFETCH(int, product);
        QFETCH(QStringList, said);
        QFETCH(bool, noPreview);
        gApp.Product = quint8(product);
        FoundEntry *entry = Entry(QStringLiteral("NOTES.DAT"));
        QVERIFY(entry);
        const QStringList heard = SmallMessages([&] { m_page->Previewer().OpenFilePreview(entry->id, kAttrFile, FsFat); });
        QCOMPARE(heard, said);
        QCOMPARE(LeftFiles(), QStringList());
        QVERIFY(m_page->Previewer().TempPreviewFiles().isEmpty());
        QVERIFY(!ThePlayer() || !ThePlayer()->isVisible());
        QPreviewWindow *window = m_page->PreviewWindow();
        QVERIFY(window->isVisible());
        if (noPreview) {
            QCOMPARE(window->m_pPreviewLabel->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
        } else {
            // The file's own text, as the document road shows it.
            QTRY_VERIFY(window->m_pTextBrowser->isVisible());
            QVERIFY(window->m_pTextBrowser->toPlainText().startsWith(QStringLiteral("Shopping list")));
        }
    }

    // A camera movie found by its content (make_camera_movie.py's layout of
    // a 4-second ffmpeg movie, on a FAT32 card by mcopy or in the free
    // clusters of an exFAT card): on a removable card the media box is
    // looked for where the camera's field puts it and up to four blocks
    // before, the movie is rebuilt and plays; further back, or on a fixed
    // volume, the file's own bytes are copied. Run last: it selects cards
    // of its own.
    void cameraMovie_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("back"); // blocks before the place the sizes name
        QTest::addColumn<bool>("removable");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("FAT32 removable: box where named, skip after it") << false << 1 << 0 << true << true;
        QTest::newRow("FAT32 removable: box 16 sectors back") << false << 1 << 2 << true << true;
        QTest::newRow("FAT32 removable: box 40 sectors back, past the tries") << false << 1 << 5 << true << false;
        QTest::newRow("FAT32 fixed volume: the plain copy") << false << 1 << 0 << false << false;
        QTest::newRow("exFAT removable: camera 2, box where named") << true << 2 << 0 << true << true;
        QTest::newRow("exFAT removable: camera 6, box 16 sectors back") << true << 6 << 2 << true << true;
        QTest::newRow("exFAT removable: box 40 sectors back, past the tries") << true << 2 << 5 << true << false;
    }
    void cameraMovie()
    {
        QFETCH(bool, exfat);
        QFETCH(int, code);
        QFETCH(int, back);
        QFETCH(bool, removable);
        QFETCH(bool, rebuilt);
        QString log;
        const QString layout = savetest::MakeCameraLayout(m_dir.path(), code, back, &log);
        QVERIFY2(!layout.isEmpty(), qPrintable(log));
        const QString card = layout + QStringLiteral("/card.img");
        const QByteArray laid = savetest::ReadBytes(layout + QStringLiteral("/laid.bin"));
        int status = -1;
        ClearFoundModel();
        quint8 fsKind = FsFat;
        quint64 location = 0;
        if (exfat) {
            // A fresh card of 4 KiB clusters; the movie's bytes from cluster 100 on.
            location = 100;
            log = savetest::Run(
                QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("PATH=$PATH:/usr/sbin:/sbin; rm -f \"$1\"; truncate -s 32M \"$1\" && "
                                "mkfs.exfat -c 4K \"$1\" >/dev/null && tune.exfat -I 0x%1 \"$1\" >/dev/null && "
                                "python3 -c \"$3\" \"$1\" \"$2\" 100")
                     .arg(VolumeId(QStringLiteral("tst_media_preview exfat card ") + card)),
                 QStringLiteral("card"), card, layout + QStringLiteral("/laid.bin"),
                 QStringLiteral("import struct,sys\nf=open(sys.argv[1],'r+b')\nb=f.read(512)\n"
                                "heap=struct.unpack_from('<I',b,88)[0]\nspc=1<<b[109]\n"
                                "f.seek((heap+(int(sys.argv[3])-2)*spc)*512)\nf.write(open(sys.argv[2],'rb').read())\n")},
                &status);
            QVERIFY2(status == 0, qPrintable(log));
            // The reader set up by a quick scan of the card (nothing listed:
            // the card holds no files).
            savetest::LoadExFatImage(card, 512);
            QVERIFY(gApp.ExFatReader);
            ClearFoundModel();
            fsKind = FsExFat;
        } else {
            log = savetest::Run(QStringLiteral("bash"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin; rm -f \"$1\"; "
                                                "truncate -s 64M \"$1\" && mkfs.vfat -F 32 -i %1 \"$1\" >/dev/null && "
                                                "mcopy -i \"$1\" \"$2\" ::/MVI_0001.MOV")
                                     .arg(VolumeId(QStringLiteral("tst_media_preview fat card ") + card)),
                                 QStringLiteral("card"), card, layout + QStringLiteral("/laid.bin")},
                                &status);
            QVERIFY2(status == 0, qPrintable(log));
            const auto inode = QRegularExpression(QStringLiteral("r/r (\\d+):\\tMVI_0001.MOV"))
                                   .match(savetest::Run(QStringLiteral("fls"), {card}));
            QVERIFY(inode.hasMatch());
            const auto first = QRegularExpression(QStringLiteral("Sectors:\\s+(\\d+)"))
                                   .match(savetest::Run(QStringLiteral("istat"), {card, inode.captured(1)}));
            QVERIFY(first.hasMatch());
            location = first.captured(1).toULongLong();
            // The card as the scan sees it: a volume image, read by the FAT
            // reader's signature road.
            savetest::ImageDrive(card, 1, FileSysFat);
            CDosPartition *fat = EnsureFatReader();
            fat->InitScanState();
            QVERIFY(fat->ConnectRawFileSysSignals(true));
        }
        gApp.SelectedDrive->Volume()->SetTypeText(removable ? QStringLiteral("REMOVABLE") : QStringLiteral("FIXED"));
        FoundEntry *e = savetest::AddFind(10, QStringLiteral("MVI_0001.MOV"), location, quint64(laid.size()));
        e->fsKind = fsKind;
        e->detailFlags = 0x40;
        e->rawDetail = quint8(code);
        savetest::AddRoot();

        const Played played = OpenAndPlay([&] { m_page->Previewer().ShowMediaPreview(10, QStringLiteral("MVI_0001.MOV"), fsKind); });
        QCOMPARE(m_page->Previewer().TempPreviewFiles().size(), 1);
        const QByteArray copy = savetest::ReadBytes(m_page->Previewer().TempPreviewFiles().first());
        if (!rebuilt) {
            // The entry's size from its first sector, as dd reads it.
            QCOMPARE(copy, laid);
            return;
        }
        QCOMPARE(copy, savetest::ReadBytes(layout + QStringLiteral("/rebuilt.mov")));
        const QStringList digests = FrameDigests(m_page->Previewer().TempPreviewFiles().first());
        QCOMPARE(digests.size(), 100);
        QCOMPARE(digests, FrameDigests(m_dir.filePath(QStringLiteral("camera.mov"))));
        QVERIFY(ThePlayer());
        QVERIFY2(played.ended, qPrintable(ThePlayer()->mediaPlayer()->errorString()));
        QVERIFY2(played.label.endsWith(QLatin1String("/ 00:04")), qPrintable(played.label));
    }
};

QTEST_MAIN(TestMediaPreview)
#include "tst_media_preview.moc"
