// The background search for virtual-machine disk files over trees made
// here: which names it reports (against find -iname over the same tree),
// the order of its signals, a stop inside a deep walk, a stop already set
// at the start, both flags cleared at the end, links not followed, pseudo
// file systems of the mount table left out, and a folder its user cannot
// read.
#include "core/GlobalApp.h"
#include "platform/FolderLocation.h"
#include "raid_vm/engine/FindVMThread.h"
#include "raid_vm/engine/VmImageType.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// What find reports for the four suffixes in any case, as full paths.
QStringList FindByName(const QString &root)
{
    QProcess find;
    find.start(QStringLiteral("find"), {root, "-iname", "*.vmdk", "-o", "-iname", "*.vdi", "-o", "-iname", "*.vhd",
                                        "-o", "-iname", "*.vhdx", "-o", "-iname", "*.qcow2", "-o", "-iname", "*.qcow"});
    find.closeWriteChannel();
    if (!find.waitForFinished(60000))
        return {};
    QStringList found = QString::fromUtf8(find.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    found.sort();
    return found;
}

// The signals of one run, in arrival order, as "start", "finish:1",
// "folder:<path>" and "image:<path>".
struct RunLog
{
    QStringList events;
    QStringList Images() const
    {
        QStringList images;
        for (const QString &e : events)
            if (e.startsWith(QLatin1String("image:")))
                images << e.mid(6);
        images.sort();
        return images;
    }
    QStringList Folders() const
    {
        QStringList folders;
        for (const QString &e : events)
            if (e.startsWith(QLatin1String("folder:")))
                folders << e.mid(7);
        return folders;
    }
};

RunLog Run(FindVMThread &thread, const QString &folder, const std::function<void(const QString &)> &onFolder = {})
{
    RunLog log;
    QObject receiver;
    QObject::connect(&thread, &FindVMThread::ProcessStart, &receiver, [&] { log.events << "start"; });
    QObject::connect(&thread, &FindVMThread::ProcessFinish, &receiver,
                     [&](bool stop) { log.events << QStringLiteral("finish:%1").arg(int(stop)); });
    QObject::connect(&thread, &FindVMThread::SearchFilePath, &receiver, [&](const QString &path) {
        log.events << QStringLiteral("folder:") + path;
        if (onFolder)
            onFolder(path);
    });
    QObject::connect(&thread, &FindVMThread::FoundVMImagePath, &receiver,
                     [&](const QString &path) { log.events << QStringLiteral("image:") + path; });
    thread.StartSearch(folder);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(log.events.size() && log.events.last().startsWith("finish"), 120000); }();
    thread.wait();
    return log;
}

} // namespace

class TstVmImageSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup()
    {
        gApp.ScanStopRequested = 0;
        gApp.WorkerBusy = 0;
    }

    void typeByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("VMDK") << "disk.VMDK" << 1;
        QTest::newRow("vmdk") << "disk.vmdk" << 1;
        QTest::newRow("mixed case") << "Disk.VmDk" << 1;
        QTest::newRow("vdi") << "a.b.vdi" << 2;
        QTest::newRow("vhd") << "x.vhd" << 3;
        QTest::newRow("vhdx") << "x.vhdx" << 4;
        QTest::newRow("qcow2") << "vm.QCOW2" << 5;
        QTest::newRow("qcow") << "old.qcow" << 5;
        QTest::newRow("no dot: the whole name") << "vhdx" << 4;
        QTest::newRow("backup suffix") << "disk.vhd.bak" << 0;
        QTest::newRow("editor copy") << "disk.vhdx~" << 0;
        QTest::newRow("ends in a dot") << "disk.vmdk." << 0;
        QTest::newRow("flat extent") << "disk-flat.vmdk" << 1;
        QTest::newRow("empty") << "" << 0;
    }
    void typeByName()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(VmImageTypeOfName(name), type);
        QCOMPARE(VmImageTypeOfPath(QStringLiteral("/some.vmdk/dir/") + name), type);
    }

    // A tree of the names users meet: what the walk reports equals what
    // find -iname reports (less the whole-name "vhdx", which find's pattern
    // leaves out and the rule takes), folders before what they hold, a
    // link loop listed but not entered.
    void reportsWhatFindFinds()
    {
        const QString root = m_dir.filePath(QStringLiteral("tree"));
        for (const char *name :
             {"disk.VMDK", "disk.vmdk", "sub/Disk.VmDk", "sub/disk.vhd.bak", "sub/disk.vhdx~", "sub/deeper/vhdx",
              "split/win-s001.vmdk", "split/win-s002.vmdk", "split/win.vmdk", "flat/srv-flat.vmdk", "flat/srv.vmdk",
              ".hidden/inside.vdi", "sub/.secret.vhd", "other/readme.txt", "other/image.VHDX",
              "libvirt/guest.qcow2", "libvirt/old.QCOW"})
            Touch(root + QLatin1Char('/') + QLatin1String(name));
        QDir().mkpath(root + QStringLiteral("/empty"));
        QVERIFY(QFile::link(QStringLiteral(".."), root + QStringLiteral("/sub/loop")));

        FindVMThread thread;
        thread.SetSkippedMounts({});
        const RunLog log = Run(thread, root);
        QCOMPARE(log.events.first(), QStringLiteral("start"));
        QCOMPARE(log.events.last(), QStringLiteral("finish:0"));
        QCOMPARE(log.events.count(QStringLiteral("start")), 1);

        QStringList expected = FindByName(root);
        expected << root + QStringLiteral("/sub/deeper/vhdx");
        expected.sort();
        QCOMPARE(log.Images(), expected);
        QVERIFY(!log.Images().contains(root + QStringLiteral("/sub/disk.vhd.bak")));
        QCOMPARE(log.Images().filter(QStringLiteral("/split/")).size(), 3);

        // Every folder once, the loop among them but nothing below it.
        QStringList folders = log.Folders();
        QVERIFY(folders.contains(root + QStringLiteral("/sub/loop")));
        QVERIFY(folders.contains(root + QStringLiteral("/.hidden")));
        QVERIFY(folders.filter(QStringLiteral("/loop/")).isEmpty());
        QCOMPARE(folders.size(), QSet<QString>(folders.begin(), folders.end()).size());
        // A folder is reported before anything inside it.
        const int sub = log.events.indexOf(QStringLiteral("folder:") + root + QStringLiteral("/sub"));
        const int inside = log.events.indexOf(QStringLiteral("image:") + root + QStringLiteral("/sub/Disk.VmDk"));
        QVERIFY(sub >= 0 && inside > sub);
        QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));

        // The same object serves the next search.
        const RunLog again = Run(thread, root + QStringLiteral("/split"));
        QCOMPARE(again.Images().size(), 3);
    }

    void emptyFolder()
    {
        const QString root = m_dir.filePath(QStringLiteral("nothing"));
        QDir().mkpath(root);
        FindVMThread thread;
        QCOMPARE(Run(thread, root).events, (QStringList{"start", "finish:0"}));
        // A folder that is not there: the same, no error.
        QCOMPARE(Run(thread, root + QStringLiteral("/gone")).events, (QStringList{"start", "finish:0"}));
    }

    void busyForTheRun()
    {
        const QString root = m_dir.filePath(QStringLiteral("busy"));
        Touch(root + QStringLiteral("/a/b.vmdk"));
        FindVMThread thread;
        QList<quint8> busyAtSignals;
        QObject receiver;
        connect(&thread, &FindVMThread::SearchFilePath, &receiver, [&] { busyAtSignals << gApp.WorkerBusy.load(); },
                Qt::DirectConnection);
        Run(thread, root);
        QCOMPARE(busyAtSignals, QList<quint8>{1});
        QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
    }

    // A stop set before the run: no start, finish with true, flags clear.
    void stopAlreadySet()
    {
        const QString root = m_dir.filePath(QStringLiteral("pre"));
        Touch(root + QStringLiteral("/x.vdi"));
        gApp.ScanStopRequested = 1;
        FindVMThread thread;
        QCOMPARE(Run(thread, root).events, QStringList{"finish:1"});
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
    }

    // A stop during a deep walk ends it after the next entry: what came
    // before stays reported, nothing after.
    void stopInDeepWalk()
    {
        const QString root = m_dir.filePath(QStringLiteral("deep"));
        QString folder = root;
        for (int depth = 0; depth < 60; ++depth) {
            folder += QStringLiteral("/d%1").arg(depth);
            Touch(folder + QStringLiteral("/disk%1.vmdk").arg(depth));
        }
        FindVMThread thread;
        int folders = 0;
        // Set in the worker as the tenth folder is reported.
        QObject receiver;
        connect(&thread, &FindVMThread::SearchFilePath, &receiver,
                [&] {
                    if (++folders == 10)
                        gApp.ScanStopRequested = 1;
                },
                Qt::DirectConnection);
        const RunLog log = Run(thread, root);
        QCOMPARE(log.events.last(), QStringLiteral("finish:1"));
        QCOMPARE(log.Folders().size(), 10);
        // Only images of folders reported before the stop (the order inside
        // a folder is the file system's).
        QVERIFY(log.Images().size() <= 10);
        for (const QString &image : log.Images())
            QVERIFY2(log.Folders().contains(QFileInfo(image).path()), qPrintable(image));
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
    }

    // Mount points of pseudo file systems are listed, not entered.
    void pseudoMountsNotEntered()
    {
        const QString root = m_dir.filePath(QStringLiteral("mounts"));
        Touch(root + QStringLiteral("/proc/1/inside.vmdk"));
        Touch(root + QStringLiteral("/data/kept.vmdk"));
        FindVMThread thread;
        thread.SetSkippedMounts({QFileInfo(root).canonicalFilePath() + QStringLiteral("/proc")});
        const RunLog log = Run(thread, root + QLatin1Char('/'));
        QCOMPARE(log.Images(), QStringList{root + QStringLiteral("/data/kept.vmdk")});
        QVERIFY(log.Folders().contains(root + QStringLiteral("/proc")));
    }

    void pseudoMountsFromMountInfo()
    {
        const QString info = QStringLiteral(
            "22 28 0:21 / /proc rw,nosuid - proc proc rw\n"
            "23 28 0:22 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
            "24 28 0:5 / /dev rw master:2 - devtmpfs udev rw\n"
            "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
            "28 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
            "40 28 7:0 / /mnt/with\\040blank rw - vfat /dev/loop0 rw\n"
            "41 28 0:40 / /srv/my\\040proc rw - proc proc rw\n"
            "broken line\n");
        QCOMPARE(platform::PseudoFileSystemMountsIn(info),
                 (QStringList{"/proc", "/sys", "/dev", "/sys/fs/cgroup", "/srv/my proc"}));
        // This machine's table names its /proc.
        if (QFileInfo(QStringLiteral("/proc/self")).exists())
            QVERIFY(platform::PseudoFileSystemMounts().contains(QStringLiteral("/proc")));
    }

    // A folder its user cannot read gives nothing and no error; the rest of
    // the tree is still walked. Root reads every folder: the check runs as
    // the unprivileged user "nobody" then.
    void unreadableFolder()
    {
        const QString root = qEnvironmentVariable("SX_UNREADABLE_TREE");
        if (!root.isEmpty()) {
            FindVMThread thread;
            thread.SetSkippedMounts({});
            const RunLog log = Run(thread, root);
            QCOMPARE(log.events.last(), QStringLiteral("finish:0"));
            QCOMPARE(log.Images(), QStringList{root + QStringLiteral("/open/seen.vmdk")});
            QVERIFY(log.Folders().contains(root + QStringLiteral("/closed")));
            return;
        }
        QTemporaryDir base(QStringLiteral("/tmp/sx-vm-search-XXXXXX"));
        QVERIFY(base.isValid());
        const QString tree = base.path();
        Touch(tree + QStringLiteral("/open/seen.vmdk"));
        Touch(tree + QStringLiteral("/closed/hidden.vmdk"));
        QFile::setPermissions(tree, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile::setPermissions(tree + QStringLiteral("/open"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                  | QFileDevice::ExeOther);
        QFile::setPermissions(tree + QStringLiteral("/closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner);
        if (::geteuid() != 0) {
            qputenv("SX_UNREADABLE_TREE", tree.toLocal8Bit());
            unreadableFolder();
            qunsetenv("SX_UNREADABLE_TREE");
            return;
        }
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"),
                                                               {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
        if (runuser.isEmpty())
            QSKIP("runs as root and runuser is missing: no unprivileged user to read the tree");
        // This program again, as "nobody", for this function alone.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SX_UNREADABLE_TREE"), tree);
        child.setProcessEnvironment(env);
        child.start(runuser, {"-u", "nobody", "--", QCoreApplication::applicationFilePath(), "unreadableFolder"});
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        if (output.contains(QLatin1String("Permission denied")) && child.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("nobody cannot run this program here: ") + output.left(300)));
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TstVmImageSearch)
#include "tst_vm_image_search.moc"
