// ThreadMacFileSys over the public macOS HFS+ volume as a volume image: a
// quick scan and then a deep scan on the same thread object, as the result
// page runs them. Each run opens the volume's header (the quick scan lists
// it) and sends one summary;
// every reader signal reaches the thread's once, however many runs the
// thread made. (ReaderThread's own start, pause and stop rules are tested
// with the NTFS thread.)
#include "FixtureRun.h"
#include "SignalFromThread.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/ThreadMacFileSys.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

class TestHfsThread : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Drive *m_drive = nullptr;

    // Runs one scan of `mode` to its end.
    static void RunToEnd(ThreadMacFileSys &thread, quint8 mode)
    {
        QSignalSpy finished(&thread, &QThread::finished);
        thread.StartScan(mode);
        QVERIFY(SeenFromThread(finished, 60000));
        QVERIFY(thread.wait(60000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_hfs_reader_images.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_drive = NewDrive(DriveKindVolumeImage);
        m_drive->SetImagePath(m_dir.filePath(QStringLiteral("hfsplus.raw")));
        VolumeRecord *v = m_drive->Volume();
        v->SectorCount = 8112;
        v->EndSector = 8111;
        v->SectorUnits = 1;
        v->DriveNumber = 0xFF;
        v->FileSysKind = FileSysHfsPlus;
        gApp.SelectedDrive = m_drive;
        EnsureHfsReader();
    }

    void cleanupTestCase()
    {
        DeleteHfsReader();
        FreeDrive(m_drive);
        gApp.ImageFileMode = 0;
    }

    void quickThenDeepOnOneThread()
    {
        ThreadMacFileSys thread;
        MacFileSys *reader = gApp.HfsReader;
        QSignalSpy summary(&thread, &ReaderThread::HideMacFileSysWidget);
        QSignalSpy completed(&thread, &ReaderThread::ShowRootChildItems);
        QSignalSpy expanded(&thread, &ReaderThread::SetExpandedTree);
        QSignalSpy controls(&thread, &ReaderThread::OnStopProcess);

        // Each reader signal, how to send it and the thread's signal it becomes.
        int questionAnswer = 0;
        connect(&thread, &ReaderThread::OnLowMemoryWarningAlert, this, [](int *answer) { *answer += 2; },
                Qt::DirectConnection);
        struct Forward
        {
            const char *name;
            std::function<void()> send;
            int received = 0;
        };
        std::vector<std::unique_ptr<Forward>> forwards;
        auto add = [&](const char *name, std::function<void()> send, auto threadSignal) {
            forwards.push_back(std::make_unique<Forward>(Forward{name, std::move(send)}));
            Forward *f = forwards.back().get();
            connect(&thread, threadSignal, this, [f] { ++f->received; }, Qt::DirectConnection);
        };
        add("ResetPixmap", [&] { emit reader->ResetPixmap(); }, &ThreadMacFileSys::ResetPixmap);
        add("ResetProgress", [&] { emit reader->ResetProgress(); }, &ReaderThread::OnResetProgress);
        add("ProcessInfo", [&] { emit reader->ProcessInfo(QStringLiteral("Listing files and folders...")); },
            &ReaderThread::ShowProcessInfo);
        add("SetMaxProgressValue", [&] { emit reader->SetMaxProgressValue(100); },
            &ReaderThread::SetProgressMaxValueForFile);
        add("SetProgressValue", [&] { emit reader->SetProgressValue(50); }, &ReaderThread::SetProgressValueForSearching);
        add("SetStatusMsg", [&] { emit reader->SetStatusMsg(true); }, &ReaderThread::OnSetStatusMsg);
        add("PhaseMsgEnd", [&] { emit reader->PhaseMsgEnd(); }, &ReaderThread::PhaseMsgEnd);
        add("PhaseMsgStart", [&] { emit reader->PhaseMsgStart(2); }, &ReaderThread::PhaseMsgStart);
        add("HideMacFileSysWidget", [&] { emit reader->HideMacFileSysWidget(QString()); },
            &ReaderThread::HideMacFileSysWidget);
        add("HFS_PLUSRunningPreview", [&] { emit reader->HFS_PLUSRunningPreview(nullptr, QString()); },
            &ThreadMacFileSys::HFS_PLUSRunningPreview);
        add("LowMemoryWarningAlert", [&] { emit reader->LowMemoryWarningAlert(&questionAnswer); },
            &ReaderThread::OnLowMemoryWarningAlert);
        add("ContinueWithLowMemory", [&] { emit reader->ContinueWithLowMemory(); },
            &ReaderThread::OnContinueWithLowMemory);
        add("BadSectorAlert", [&] { emit reader->BadSectorAlert(&questionAnswer); }, &ReaderThread::OnBadSectorAlert);

        for (quint8 mode : {quint8(0), quint8(1)}) {
            const int run = mode + 1;
            reader->SectorsPerBlock = 0;
            reader->VolumeHeader = HfsVolumeHeader{};
            const int summariesBefore = summary.count();
            RunToEnd(thread, mode);
            // The run opened the header from the image, at volume start 0.
            QCOMPARE(reader->VolumeHeader.blockSize, 4096u);
            QCOMPARE(reader->SectorsPerBlock, 8);
            QCOMPARE(int(reader->ImageSource), 1);
            QCOMPARE(reader->VolumeStartSector, qint64(0));
            QCOMPARE(gApp.SignatureSearchOn.load(), quint32(mode));
            QCOMPARE(summary.count() - summariesBefore, 1);
            // Both scans list the volume's eight files (fls); its free
            // blocks hold nothing more.
            QCOMPARE(gApp.FoundFileCount, 8u);
            QCOMPARE(summary.last().first().toString(),
                     GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount));
            QCOMPARE(expanded.count(), run);
            QCOMPARE(completed.count(), run);
            QCOMPARE(completed.last().first().toBool(), true);
            QVERIFY(controls.count() >= run);

            // Sent once now, each reaches the thread once, however many
            // runs connected the reader (the scan itself sent many).
            for (auto &f : forwards) {
                f->received = 0;
                f->send();
            }
            for (auto &f : forwards)
                QVERIFY2(f->received == 1, f->name);
            QCOMPARE(questionAnswer, 2 * run);
        }
    }
};

QTEST_GUILESS_MAIN(TestHfsThread)
#include "tst_hfs_thread.moc"
