// The forensic volume page in-process on drive lists made by the image
// discovery from tests/fixtures/make_forensic_case.sh's E01 files (mmls and
// fsstat -o as oracles), and on drives built here where a list needs a
// shape the discovery does not give.
#include "tests/support/MenuStepLog.h"
#include "tests/ui/main/ModalAnswer.h"
#include "tests/ui/setup/SetupTestSupport.h"

#include "core/ScrollBarStyleSheet.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/ImageFileList.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/ScanBarActions.h"

#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "VolumeSystemOracles.h"

#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Partition
{
    qint64 start = 0;
    qint64 length = 0;
    QString fileSystem; // fsstat -o's "File System Type"
};

// mmls's partitions with fsstat's file-system type for each.
QVector<Partition> Partitions(const QString &image)
{
    QVector<Partition> found;
    for (const MmlsRow &row : Mmls(image)) {
        if (!row.partition)
            continue;
        const QString stat = RunProgram(QStringLiteral("fsstat"), {QStringLiteral("-o"), QString::number(row.start), image});
        found << Partition{row.start, row.length, ReportValue(stat, QStringLiteral("File System Type"))};
    }
    return found;
}

// A drive of the computer itself.
Drive *ComputerDrive(quint8 kind, quint16 id)
{
    Drive *d = NewDrive(kind);
    d->Id = id;
    d->SetDisplayName(QStringLiteral("computer %1").arg(id));
    return d;
}

// A disk-image drive without volumes, as no discovery would leave one.
Drive *HandBuiltDisk(const QString &path, qint64 sectors, quint16 id)
{
    Drive *d = NewDrive(DriveKindDiskImage);
    d->Id = id;
    d->SetImagePath(path);
    d->SetDisplayName(QStringLiteral("bare.E01"));
    d->SetSizeText(QStringLiteral("500 KB"));
    d->Disk()->SectorCount = sectors;
    return d;
}

QStringList ListNames()
{
    QStringList names;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        names << d->GetDisplayName();
    return names;
}


} // namespace

class TestForensicVolumePage : public QObject
{
    Q_OBJECT

    MainWindowEnvironment *m_env = nullptr;
    QTemporaryDir m_dir;
    QString m_fixture;
    MenuStepLog m_menu;
    std::unique_ptr<ForensicDiskImageWdgt> m_page;

    QString Ewf(const QString &name) const { return m_fixture + QStringLiteral("/ewf/") + name; }

    // The image opened and its drives discovered; the page filled from them.
    void Load(const QString &path)
    {
        QVERIFY(OpenProgramImage(path));
        DiscoverVolumes();
        m_page->LoadDeepScanSetting();
    }

    bool SwitchShown() const
    {
        return m_page->DeepScanGroove()->isVisibleTo(m_page.get()) && m_page->DeepScanLabel()->isVisibleTo(m_page.get());
    }
    bool ChoicesShown() const
    {
        return m_page->RawChoice()->isVisibleTo(m_page.get()) && m_page->LostPartitionChoice()->isVisibleTo(m_page.get())
               && m_page->ChoiceDescription()->isVisibleTo(m_page.get());
    }
    QTreeWidgetItem *Top() const { return m_page->VolumeList()->topLevelItem(0); }
    void Click(QTreeWidgetItem *item)
    {
        MyTreeWidget *list = m_page->VolumeList();
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
    }

private slots:
    void initTestCase()
    {
        m_env = new MainWindowEnvironment;
        ScrollBarStyleSheet composer;
        InstallProgramImageParser();
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("case"));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_forensic_case.sh"), {m_fixture}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void cleanupTestCase()
    {
        FreeGlobalDriveList();
        ProgramImageParser().FreeReadTables();
        ProgramImageParser().Reset();
        delete m_env;
    }

    void init()
    {
        gApp.Theme = ThemeDark;
        gApp.LanguageFlags.fill(0);
        gApp.SelectedDrive = nullptr;
        gApp.ImageFilePath.clear();
        m_menu.steps.clear();
        m_page = std::make_unique<ForensicDiskImageWdgt>();
        m_page->resize(1050, 700);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        ScanBarTargets targets;
        targets.menu = &m_menu;
        targets.forensicDiskImage = m_page.get();
        SetScanBarTargetSource([targets] { return targets; });
    }

    void cleanup()
    {
        SetScanBarTargetSource(nullptr);
        m_page.reset();
        FreeGlobalDriveList();
        gApp.ImageFilePath.clear();
        gApp.LanguageFlags.fill(0);
    }

    // The MBR disk: the image row with its two volumes as mmls and fsstat
    // give them; each row click sets the source and its sector range.
    void diskImageWithVolumes()
    {
        const QVector<Partition> parts = Partitions(Ewf("case.E01"));
        QCOMPARE(parts.size(), 2);
        Load(Ewf("case.E01"));
        MyTreeWidget *list = m_page->VolumeList();
        QCOMPARE(list->topLevelItemCount(), 1);
        QTreeWidgetItem *top = Top();
        QCOMPARE(top->text(ForensicDiskImageWdgt::ColumnKind), QStringLiteral("9"));
        QCOMPARE(top->text(ForensicDiskImageWdgt::ColumnName), QStringLiteral("case.E01"));
        QVERIFY(top->isExpanded());
        QCOMPARE(top->childCount(), parts.size());
        // The first volume is chosen: the switch on and shown, no choices.
        QVERIFY(top->child(0)->isSelected());
        QVERIFY(SwitchShown());
        QVERIFY(!ChoicesShown());
        QCOMPARE(m_page->DeepScanSlider()->value(), 100);
        QCOMPARE(gApp.DeepScanSelected, quint8(1));
        for (int i = parts.size() - 1; i >= 0; --i) {
            QTreeWidgetItem *row = top->child(i);
            QCOMPARE(row->text(ForensicDiskImageWdgt::ColumnKind), QStringLiteral("10"));
            QCOMPARE(row->text(ForensicDiskImageWdgt::ColumnFileSystem).trimmed(), parts[i].fileSystem);
            Click(row);
            QVERIFY(gApp.SelectedDrive);
            QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindImageVolume));
            QCOMPARE(gApp.SelectedDrive->Id, quint16(row->text(ForensicDiskImageWdgt::ColumnId).toUInt()));
            QCOMPARE(gApp.ImageFilePath, Ewf("case.E01"));
            QCOMPARE(gApp.SegmentFirstSector, parts[i].start);
            QCOMPARE(gApp.SegmentEndSector, parts[i].start + parts[i].length);
            QCOMPARE(gApp.SegmentStart, parts[i].start);
            QCOMPARE(gApp.SegmentEnd, parts[i].start + parts[i].length);
            // Later pages show the volume by the drive's own fields.
            QCOMPARE(gApp.SelectedDrive->GetDisplayName(), row->text(ForensicDiskImageWdgt::ColumnName));
            QVERIFY(!gApp.SelectedDrive->GetSizeText().isEmpty());
            QCOMPARE(row->text(ForensicDiskImageWdgt::ColumnSize), QStringLiteral("   ") + gApp.SelectedDrive->GetSizeText());
            QVERIFY(SwitchShown());
        }
        // The image row: the two choices, raw recovery checked, no switch;
        // the whole image as the range.
        Click(top);
        QVERIFY(ChoicesShown());
        QVERIFY(!SwitchShown());
        QVERIFY(m_page->IsRawScanChosen());
        QVERIFY(!m_page->IsLostPartitionScanChosen());
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindDiskImage));
        QCOMPARE(gApp.SegmentFirstSector, qint64(0));
        QCOMPARE(gApp.SegmentEndSector, qint64(48 * 1024 * 2));
        // A double click does what a click does.
        gApp.SelectedDrive = nullptr;
        m_page->OnItemDoubleClicked(top->child(1), 0);
        QCOMPARE(gApp.SelectedDrive->Id, quint16(top->child(1)->text(ForensicDiskImageWdgt::ColumnId).toUInt()));
        // Back from the volume-scan page: the selected row again.
        gApp.SelectedDrive = nullptr;
        list->setCurrentItem(top->child(1));
        m_page->SelectCurrentItem();
        QCOMPARE(gApp.SelectedDrive->Id, quint16(top->child(1)->text(ForensicDiskImageWdgt::ColumnId).toUInt()));
    }

    // A disk whose only volume is the raw region: chosen, the switch on
    // but hidden.
    void rawFallbackVolume()
    {
        Load(Ewf("rawonly.E01"));
        QTreeWidgetItem *top = Top();
        QVERIFY(top);
        QCOMPARE(top->childCount(), 1);
        QTreeWidgetItem *raw = top->child(0);
        QVERIFY(raw->isSelected());
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Kind == DriveKindImageVolume);
        QVERIFY(!SwitchShown());
        QVERIFY(!ChoicesShown());
        QCOMPARE(m_page->DeepScanSlider()->value(), 100);
        QCOMPARE(gApp.DeepScanSelected, quint8(1));
        // The image row and back: still hidden.
        Click(top);
        QVERIFY(ChoicesShown());
        Click(raw);
        QVERIFY(!SwitchShown());
        QVERIFY(!ChoicesShown());
    }

    // A volume image first in the list: its one row, even with a disk image
    // after it.
    void volumeImageFirst()
    {
        Load(Ewf("fatvol.E01"));
        QVERIFY(gApp.DriveList && gApp.DriveList->Kind == DriveKindVolumeImage);
        AppendDrive(HandBuiltDisk(Ewf("case.E01"), 98304, 900));
        m_page->LoadDeepScanSetting();
        QCOMPARE(m_page->VolumeList()->topLevelItemCount(), 1);
        QTreeWidgetItem *top = Top();
        QCOMPARE(top->text(ForensicDiskImageWdgt::ColumnKind), QStringLiteral("8"));
        QCOMPARE(top->childCount(), 0);
        QVERIFY(top->isSelected());
        QCOMPARE(top->text(ForensicDiskImageWdgt::ColumnFileSystem).trimmed(), QStringLiteral("FAT32"));
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Kind == DriveKindVolumeImage);
        QCOMPARE(gApp.SegmentFirstSector, qint64(0));
        QCOMPARE(gApp.SegmentEndSector, qint64(34 * 2048));
        QVERIFY(SwitchShown());
    }

    // A disk image without volumes: one row, chosen, raw recovery checked.
    void diskWithoutVolumes()
    {
        AppendDrive(ComputerDrive(DriveKindFixedDisk, 128));
        AppendDrive(HandBuiltDisk(QStringLiteral("/cases/bare.E01"), 1000, 300));
        m_page->LoadDeepScanSetting();
        QCOMPARE(m_page->VolumeList()->topLevelItemCount(), 1);
        QTreeWidgetItem *top = Top();
        QCOMPARE(top->text(ForensicDiskImageWdgt::ColumnKind), QStringLiteral("9"));
        QCOMPARE(top->childCount(), 0);
        QVERIFY(top->isSelected());
        QVERIFY(ChoicesShown());
        QVERIFY(m_page->RawChoice()->isChecked());
        QVERIFY(!m_page->LostPartitionChoice()->isChecked());
        QCOMPARE(gApp.SelectedDrive->Id, quint16(300));
        QCOMPARE(gApp.ImageFilePath, QStringLiteral("/cases/bare.E01"));
        QCOMPARE(gApp.SegmentEndSector, qint64(1000));
        // The lost-partition choice, then the image row again: raw again.
        QTest::mouseClick(m_page->LostPartitionChoice(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
        QVERIFY(m_page->IsLostPartitionScanChosen());
        QVERIFY(!m_page->IsRawScanChosen());
        Click(top);
        QVERIFY(m_page->IsRawScanChosen());
    }

    // The switch turned off, then a row clicked: on again, whichever row.
    void switchOnAfterEveryClick_data()
    {
        QTest::addColumn<int>("next"); // -1 the image row, else the volume
        QTest::newRow("the other volume") << 1;
        QTest::newRow("the same volume") << 0;
        QTest::newRow("the image row") << -1;
    }
    void switchOnAfterEveryClick()
    {
        QFETCH(int, next);
        Load(Ewf("case.E01"));
        QTreeWidgetItem *top = Top();
        QTest::mouseClick(m_page->DeepScanSlider(), Qt::LeftButton);
        QTRY_COMPARE(m_page->DeepScanSlider()->value(), 0);
        QTRY_COMPARE(gApp.DeepScanSelected, quint8(0));
        QCOMPARE(m_page->DeepScanSliderState, 0);
        Click(next < 0 ? top : top->child(next));
        QCOMPARE(m_page->DeepScanSlider()->value(), 100);
        QCOMPARE(gApp.DeepScanSelected, quint8(1));
        QCOMPARE(m_page->DeepScanSliderState, 1);
    }

    // The checked choice's description outlives a language change; the
    // Back button's blanks follow the language.
    void languageChange()
    {
        AppendDrive(HandBuiltDisk(QStringLiteral("/cases/bare.E01"), 1000, 300));
        m_page->LoadDeepScanSetting();
        m_page->OnSearchLostVolumeSelect();
        const QString lost = QStringLiteral("Search and list all the lost or deleted volumes in the disk image.");
        QCOMPARE(m_page->ChoiceDescription()->text(), lost);
        SetLanguageFlags(LanguageDE);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_page.get(), &change);
        QCOMPARE(m_page->ChoiceDescription()->text(), lost);
        QVERIFY(m_page->LostPartitionChoice()->isChecked());
        QCOMPARE(m_page->LostPartitionChoice()->text(), QStringLiteral("Scan for lost partitions"));
        QCOMPARE(m_page->RawChoice()->text(), QStringLiteral("Raw Recovery on disk image"));
        QVERIFY(m_page->BackButton()->text().startsWith(QLatin1String("    Back")));
        QVERIFY(!m_page->RawChoice()->text().contains(QLatin1String("Zozozudi")));
    }

    // Nothing chosen: the scan bar is told why and nothing is done.
    void checkVolumeSelected()
    {
        QStringList seen;
        AnswerNextModal([&seen](QWidget *dialog) {
            seen << DialogTexts(dialog);
            dialog->close();
        });
        QVERIFY(!m_page->CheckVolumeSelected());
        QVERIFY2(seen.join(QLatin1Char(' ')).contains(QLatin1String("Choose a source to search for volumes.")),
                 qPrintable(seen.join(QLatin1Char('|'))));
        CancelPendingAnswers();
        AppendDrive(HandBuiltDisk(QStringLiteral("/cases/bare.E01"), 1000, 300));
        m_page->LoadDeepScanSetting();
        QVERIFY(m_page->CheckVolumeSelected());
    }

    // The scan bar's Scan on this page: where each row and choice leads.
    void scanBarTakesTheChoice_data()
    {
        QTest::addColumn<int>("row"); // -1 the image row, else the volume
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("step");
        QTest::newRow("a volume") << 0 << false << QStringLiteral("GoScanResultForForensicImage");
        QTest::newRow("the image, raw recovery") << -1 << false << QStringLiteral("GoScanResultForForensicImage");
        QTest::newRow("the image, lost partitions") << -1 << true << QStringLiteral("GoForensicImageVolumeScan");
    }
    void scanBarTakesTheChoice()
    {
        QFETCH(int, row);
        QFETCH(bool, lost);
        QFETCH(QString, step);
        Load(Ewf("case.E01"));
        Click(row < 0 ? Top() : Top()->child(row));
        if (lost)
            QTest::mouseClick(m_page->LostPartitionChoice(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
        QCOMPARE(m_page->IsLostPartitionScanChosen(), lost);
        CustomScanWidget bar;
        bar.SetItemClicked(25);
        QCOMPARE(m_menu.steps, QStringList{step});
    }

    // Back with the image's drives at the head of the list: only the
    // computer's own drives stay, in order, the list appendable after them.
    void backDropsImageDrives()
    {
        Load(Ewf("case.E01"));
        QVERIFY(gApp.DriveList && gApp.DriveList->Kind == DriveKindDiskImage);
        AppendDrive(ComputerDrive(DriveKindFixedDisk, 128));
        AppendDrive(ComputerDrive(DriveKindVolume, 1));
        AppendDrive(ComputerDrive(DriveKindRemovableDisk, 129));
        m_page->LoadDeepScanSetting();
        QVERIFY(gApp.SelectedDrive);
        m_page->OnBackPage();
        QCOMPARE(ListNames(), (QStringList{"computer 128", "computer 1", "computer 129"}));
        QVERIFY(gApp.DriveListTail && gApp.DriveListTail->Id == 129 && !gApp.DriveListTail->Next);
        QVERIFY(!gApp.SelectedDrive);
        QVERIFY(gApp.ImageFilePath.isEmpty());
        QCOMPARE(m_page->VolumeList()->topLevelItemCount(), 0);
        QCOMPARE(m_menu.steps, QStringList{"BackToForensicLoadImage"});
        AppendDrive(ComputerDrive(DriveKindVolume, 2));
        QCOMPARE(ListNames().last(), QStringLiteral("computer 2"));
        // Nothing is left to apply.
        m_page->SelectCurrentItem();
        QVERIFY(!gApp.SelectedDrive);
    }
};

QTEST_MAIN(TestForensicVolumePage)
#include "tst_forensic_volume_page.moc"
