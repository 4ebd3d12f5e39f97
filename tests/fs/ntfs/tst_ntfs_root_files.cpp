// A volume whose files all lie in the root folder: the quick scan still
// gives the folder tree its root item, with the files below it.
#include "VolumeIds.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"

#include "NtfsScanRun.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstNtfsRootFiles : public QObject
{
    Q_OBJECT
private slots:
    void rootFilesGetTheFolderTreeRoot();
};

void TstNtfsRootFiles::rootFilesGetTheFolderTreeRoot()
{
    const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    const QString mkntfs = QStandardPaths::findExecutable(QStringLiteral("mkntfs"), sbin);
    const QString ntfscp = QStandardPaths::findExecutable(QStringLiteral("ntfscp"), sbin);
    if (mkntfs.isEmpty() || ntfscp.isEmpty())
        QSKIP("mkntfs and ntfscp (ntfs-3g) are needed");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("root.img"));
    QFile blank(image);
    QVERIFY(blank.open(QIODevice::WriteOnly) && blank.resize(16 << 20));
    blank.close();
    QCOMPARE(QProcess::execute(mkntfs, {"-F", "-Q", "-q", image}), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("ntfslabel"), NtfsSerialArgs(QStringLiteral("tst_ntfs_root_files"), image)), 0);
    for (const char *name : {"a.txt", "b.bin"}) {
        QFile source(dir.filePath(QLatin1String(name)));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(QByteArray(3000, name[0]));
        source.close();
        QCOMPARE(QProcess::execute(ntfscp, {"-q", image, source.fileName(), QLatin1String(name)}), 0);
    }

    ClearFoundModel();
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.ResultViewMode = 2; // the page shows the File Type view first
    NTFileSys *reader = ScanNtfsThroughThread(image, false);
    int folderRoots = 0;
    for (const TreeItemRequest &r : reader->TreeFeed().TakeAll())
        folderRoots += r.kind == TreeItemRequest::RootItem && r.tree == 1;
    QCOMPARE(folderRoots, 1);
    QVERIFY(reader->TreeFeed().FolderRootNode);
    const Listing listing = ModelListing();
    QVERIFY2(listing.contains(QStringLiteral("a.txt")) && listing.contains(QStringLiteral("b.bin")),
             qPrintable(QStringList(listing.keys()).join(QLatin1Char(' '))));
    ClearFoundModel();
    DeleteNtfsReader();
}

QTEST_GUILESS_MAIN(TstNtfsRootFiles)
#include "tst_ntfs_root_files.moc"
