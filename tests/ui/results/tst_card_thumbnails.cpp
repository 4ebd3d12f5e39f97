// Thumbnails of the photos a deep scan finds on a camera card formatted in
// the camera (make_camera_card.sh: mkfs.vfat over a DCIM tree of exiftool
// JPEGs and ImageMagick PNGs) and used again, in the photo edition's
// thumbnail view of a page of fixed size: every picture tile in sight of the
// camera's folder and of the File Type view's picture types shows its own
// picture, as djpeg and convert scale the original of its size; nothing is
// left in the private temporary folder and the card is not written.
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FatScanSupport.h"
#include "FixtureRun.h"
#include "core/FoundChildren.h"
#include "HashOracle.h"
#include "PreviewTempFiles.h"
#include "ThumbnailOracle.h"
#include "ui/kit/KitMessageDialog.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/preview/kinds/FileTypeClasses.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QDirIterator>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <memory>

namespace {

const QString kStore = QStringLiteral("Vorlith|PhotoZozozudiInfo");
constexpr int kEdge = 62;

} // namespace

class TestCardThumbnails : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_card;
    QByteArray m_cardSum;
    // The originals' thumbnails as the outside decoders make them, and
    // their names by size (every original has a size of its own).
    QHash<QString, QImage> m_expected;
    QHash<quint64, QString> m_bySize;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
    QTimer m_answerer;

    QListWidget *List() const { return m_page->m_pThumbList; }
    QTreeWidget *LeftTree() const
    {
        return gApp.ResultViewMode == 2 ? m_page->m_pFileListTree : m_page->m_pNormalListTree;
    }

    bool InSight(QListWidgetItem *item) const
    {
        const QRect area = List()->visualItemRect(item);
        return !(area.top() < 0 && area.bottom() < 0) && area.top() < List()->rect().height();
    }

    // The left tree's items named `name` below an item named `parent`.
    QList<QTreeWidgetItem *> LeftItems(const QString &parent, const QString &name) const
    {
        QList<QTreeWidgetItem *> found;
        for (QTreeWidgetItemIterator it(LeftTree()); *it; ++it)
            if ((*it)->parent() && (*it)->parent()->text(0) == parent && (*it)->text(0).startsWith(name))
                found << *it;
        return found;
    }

    QString LeftTreeText() const
    {
        QStringList lines;
        for (QTreeWidgetItemIterator it(LeftTree()); *it; ++it)
            lines << (*it)->text(0) + QLatin1Char('\t') + (*it)->text(1);
        return lines.join(QLatin1Char('\n'));
    }

    // The folder's listing in the thumbnail view and the pass it queues.
    bool ShowInThumbnails(QTreeWidgetItem *folder)
    {
        gPageState.ThumbIconSize = {{kEdge, kEdge}};
        gPageState.ThumbViewShown = 1;
        gApp.DetailsViewActive = 0;
        QSignalSpy finished(&m_page->m_ConvertImageThread, &QThread::finished);
        m_page->ShowRightThumbAndListWidgetItem(folder);
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000))
            return false;
        QCoreApplication::sendPostedEvents(m_page.get(), QEvent::MetaCall);
        return true;
    }

    // The size of the found entry a tile stands for.
    quint64 EntrySize(const ImageItem &item) const
    {
        quint64 size = 0;
        QMutexLocker lock(&gApp.FoundModelMutex);
        ForEachFoundChild(item.m_ParentId, [&](const FoundEntry *e) {
            if (e && e->id == item.m_EntryId && !IsFolderEntry(*e))
                size = e->size;
        });
        return size;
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
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_camera_card.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        QDirIterator originals(m_dir.filePath(QStringLiteral("originals/DCIM/100CANON")), {"*.JPG", "*.PNG"});
        while (originals.hasNext()) {
            const QString path = originals.next();
            m_expected.insert(QFileInfo(path).fileName(), Oracle(path, kEdge));
            m_bySize.insert(quint64(QFileInfo(path).size()), QFileInfo(path).fileName());
        }
        QVERIFY(m_expected.size() > 50);
        QCOMPARE(m_bySize.size(), m_expected.size());

        // Every notice and question of the scan's end answered.
        connect(&m_answerer, &QTimer::timeout, this, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (qobject_cast<ExtendedSmallMessageDlg *>(top) && top->isVisible())
                    top->close();
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal->objectName() == QLatin1String("CleanInfoDlg"))
                return;
            auto *ok = modal->findChild<QPushButton *>(QStringLiteral("OkButton"));
            if (ok && ok->isVisible())
                ok->click();
            else
                modal->close();
        });
        m_answerer.start(20);

        gApp.Product = ProductPhotoRecovery;
        gApp.UiScale = 1.0;
        gApp.ResultViewMode = 1;
        m_card = m_dir.filePath(QStringLiteral("card32_512_reused.img"));
        m_cardSum = FileSha256(m_card);
        m_settings.stores[kStore].insert(QStringLiteral("ShowThumbPreview"), true);

        EnsureFatReader()->ResetScanData();
        Drive *drive = SelectFatVolumeImage(m_card, 1, 0);
        drive->Volume()->FsCode = 2;
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 1, 1, 1, 1, 1, 1, 1};
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        m_page->resize(1000, 640);
        m_page->show();
        QSignalSpy finished(&m_page->Readers().m_FatThread, &QThread::finished);
        m_page->StartDeepScan();
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 240000));
        QTest::qWait(200);
        m_page->m_pNormalListTree->expandAll();
        m_page->m_pRightTree->hide();
        List()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanupTestCase()
    {
        m_answerer.stop();
        m_page.reset();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
        QCOMPARE(FileSha256(m_card), m_cardSum);
    }

    void cleanup()
    {
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        QCOMPARE(LeftPreviewFiles(), QStringList());
    }

    // The camera's folder and the picture types of the File Type view:
    // every picture tile in sight shows its picture, close to the outside
    // decoders' thumbnail of the original of the entry's size.
    void picturesShowThemselves_data()
    {
        QTest::addColumn<int>("list"); // 1 folders, 2 file types
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("least"); // picture tiles in sight
        // The camera's new photo, in the folder it wrote after the format.
        QTest::newRow("camera folder") << 1 << "DCIM" << "100CANON" << 1;
        QTest::newRow("JPEG photos by type") << 2 << "Photos" << "JPG" << 10;
        QTest::newRow("PNG pictures by type") << 2 << "Photos" << "PNG" << 2;
    }

    void picturesShowThemselves()
    {
        QFETCH(int, list);
        QFETCH(QString, parent);
        gApp.ResultViewMode = quint32(list);
        LeftTree()->expandAll();
        QFETCH(QString, folder);
        QFETCH(int, least);
        const QList<QTreeWidgetItem *> folders = LeftItems(parent, folder);
        QVERIFY2(!folders.isEmpty(), qPrintable(LeftTreeText()));
        QVERIFY(ShowInThumbnails(folders.first()));
        int shown = 0;
        for (int i = 0; i < List()->count(); ++i) {
            auto *item = static_cast<ImageItem *>(List()->item(i));
            if (!InSight(item) || !IsPictureExtension(item->m_SecondText))
                continue;
            QCOMPARE(int(item->m_IconFinal), 1);
            const QImage picture = item->icon().pixmap(QSize(kEdge, kEdge)).toImage();
            const QString original = m_bySize.value(EntrySize(*item));
            QVERIFY2(!original.isEmpty(), qPrintable(item->m_FullName));
            const double error = MeanError(picture, m_expected.value(original));
            QVERIFY2(error < 10, qPrintable(QStringLiteral("%1 (%2): %3").arg(item->m_FullName, original).arg(error)));
            ++shown;
        }
        QVERIFY2(shown >= least, qPrintable(QString::number(shown)));
    }
};

QTEST_MAIN(TestCardThumbnails)
#include "tst_card_thumbnails.moc"
