// Real names as oracle: every regular file that The Sleuth Kit lists in an
// NTFS image (made by mkntfs and ntfs-3g, pictures and videos by ffmpeg) is
// filed in the File Type view; per extension folder the number of files must
// equal what awk counts from the same listing.
#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "FileTypeOracle.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstFileTypeNtfs : public QObject
{
    Q_OBJECT
private slots:
    void folderCountsMatchTheListing();
};

void TstFileTypeNtfs::folderCountsMatchTheListing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int code = MakeNtfsTypesImage(dir.path());
    if (code == 77)
        QSKIP("cannot build the NTFS image here (needs fls, mkntfs, ntfs-3g, ffmpeg, FUSE and root)");
    QCOMPARE(code, 0);
    const QString image = dir.filePath(QStringLiteral("types.img"));
    const QString listing = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}, &code);
    QCOMPARE(code, 0);

    // The oracle: awk over the same listing.
    const QMap<QString, int> expected = ExtensionCountsOfListing(listing);
    QVERIFY(expected.value(QStringLiteral("JPG")) == 2 && expected.value(QStringLiteral("MP4")) == 2);

    // The same files through the model, the way the NTFS reader adds them.
    ClearFoundModel();
    FoundTreeFeed page;
    ExtensionFolderList folders;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Types")));
    int filed = 0;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        QVERIFY(tab > 0);
        const QString head = line.left(tab), path = line.mid(tab + 1);
        if (head.size() < 3 || head.at(2) != QLatin1Char('r') || path.startsWith(QLatin1String("$OrphanFiles"))
            || path.contains(QLatin1Char(':')))
            continue;
        const QString name = path.section(QLatin1Char('/'), -1);
        FoundEntry e{};
        e.id = head.section(QLatin1Char(' '), -1).section(QLatin1Char('-'), 0, 0).remove(QLatin1Char(':')).toUInt();
        e.parentId = 5;
        e.fsKind = FsNtfs;
        e.attributes = kAttrFile;
        FoundEntry *added = InsertFoundEntry(
            page, e, {reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size())}, RootKindNtfs);
        QVERIFY2(added, qPrintable(path));
        QVERIFY2(FileEntryByType(page, folders, added, RootKindNtfs), qPrintable(path));
        ++filed;
    }

    QMap<QString, int> actual;
    for (ExtensionFolderRecord *r = folders.Head(); r; r = r->next) {
        const QString text = QString::fromUtf16(r->name);
        actual.insert(text, TypeFolderFiles(r->extensionFolderId).size());
        QCOMPARE(int(r->count) + 1, actual.value(text));
        // The folder's id names it again (fixed, run-time or no extension).
        QCOMPARE(GetFileTypeName(r->extensionFolderId), text);
    }
    QCOMPARE(actual, expected);
    QCOMPARE(int(gApp.TypeFiledFileCount), filed);
    ClearFoundModel();
}

QTEST_GUILESS_MAIN(TstFileTypeNtfs)
#include "tst_file_type_ntfs.moc"
