// The two lookups of the File Type view: category and extension folder id
// of a file name, run-time ids, and the fixed table read back by name.
#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FoundModel.h"

#include <QtTest>

class TstFileTypeTables : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void fixedNames_data();
    void fixedNames();
    void runtimeIds_data();
    void runtimeIds();
    void runtimeIdsRepeatPerExtension();
    void everyFixedKeyReadsBack();

private:
    // One test object serves all rows, so this feed and its id counter live on from row to row;
    // init() has to set the counter back.
    FoundTreeFeed m_page;
};

void TstFileTypeTables::init()
{
    // ClearFoundModel empties the run-time map but is not relied on for the counter, which belongs
    // to the feed and is set by hand.
    ClearFoundModel();
    m_page.NextExtensionId = kRuntimeExtensionIdStart;
}

void TstFileTypeTables::fixedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("category");
    QTest::addColumn<quint32>("folder");
    QTest::newRow("IMG_0001.jpg") << "IMG_0001.jpg" << kTypeCategoryPhotos << 2147490445u;
    // JPEG and JPG share a category but have different folder ids, so their files are filed in
    // separate folders.
    QTest::newRow("IMG_0001.JPEG") << "IMG_0001.JPEG" << kTypeCategoryPhotos << 2147481012u;
    QTest::newRow("photo.JPG") << "photo.JPG" << kTypeCategoryPhotos << 2147490445u;
    // Blanks after the dot are ignored, as are blanks and tabs around the whole name in the next
    // row: all give the id of "JPG".
    QTest::newRow("photo. jpg") << "photo. jpg" << kTypeCategoryPhotos << 2147490445u;
    QTest::newRow("padded name") << "  photo.jpg \t" << kTypeCategoryPhotos << 2147490445u;
    // Category and folder id are separate lookups: this extension has a fixed id although no
    // category lists it. runtimeIds_data has the opposite case.
    QTest::newRow("song.acc: id, no category") << "song.acc" << kTypeCategoryOthers << 2147481047u;
    QTest::newRow("clip.m4b") << "clip.m4b" << kTypeCategoryAudio << 2147490000u;
    QTest::newRow("anim.ani") << "anim.ani" << kTypeCategoryPhotos << 2147481155u;
    QTest::newRow("x.cxi: id, no category") << "x.cxi" << kTypeCategoryOthers << 2147490201u;
    QTest::newRow("report.final.docx") << "report.final.docx" << kTypeCategoryDocument << 2147481244u;
    QTest::newRow("a.heic") << "a.heic" << kTypeCategoryPhotos << 2147490285u;
    QTest::newRow("a.txt") << "a.txt" << kTypeCategoryText << 2147490450u;
    QTest::newRow("a.7z") << "a.7z" << kTypeCategoryArchive << 2147481214u;
    QTest::newRow("a.sqlite3") << "a.sqlite3" << kTypeCategoryApplication << 2147490231u;
    QTest::newRow("a.hlp (Others row)") << "a.hlp" << kTypeCategoryOthers << 2147481243u;
    QTest::newRow("notes") << "notes" << kTypeCategoryOthers << kNoExtensionFolderId;
    // A dot with nothing or only blanks after it counts as no extension, the same as a name
    // without a dot.
    QTest::newRow("notes.") << "notes." << kTypeCategoryOthers << kNoExtensionFolderId;
    QTest::newRow("notes.   ") << "notes.   " << kTypeCategoryOthers << kNoExtensionFolderId;
    QTest::newRow("README") << "README" << kTypeCategoryOthers << kNoExtensionFolderId;
    QTest::newRow("empty") << "" << kTypeCategoryOthers << kNoExtensionFolderId;
    QTest::newRow("blank") << "   " << kTypeCategoryOthers << kNoExtensionFolderId;
}

void TstFileTypeTables::fixedNames()
{
    QFETCH(QString, name);
    QFETCH(quint32, category);
    QFETCH(quint32, folder);
    QCOMPARE(GetFileTypeCategoryId(name), category);
    QCOMPARE(GetFileTypeExtensionId(m_page, name, FsNtfs), folder);
    // A fixed extension must leave the run-time map and the counter untouched; otherwise it would
    // use up an id meant for an unknown extension.
    QVERIFY(gApp.RuntimeExtensionIds.isEmpty());
    QCOMPARE(m_page.NextExtensionId, kRuntimeExtensionIdStart);
}

void TstFileTypeTables::runtimeIds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("category");
    QTest::addColumn<QString>("extension");
    // A category but no fixed id.
    QTest::newRow("song.aac") << "song.aac" << kTypeCategoryAudio << "AAC";
    QTest::newRow("x.aep") << "x.aep" << kTypeCategoryVideo << "AEP";
    QTest::newRow("x.ari") << "x.ari" << kTypeCategoryPhotos << "ARI";
    QTest::newRow("x.braw") << "x.braw" << kTypeCategoryVideo << "BRAW";
    QTest::newRow("x.cr3") << "x.cr3" << kTypeCategoryPhotos << "CR3";
    QTest::newRow("x.hwp") << "x.hwp" << kTypeCategoryDocument << "HWP";
    QTest::newRow("x.mobi") << "x.mobi" << kTypeCategoryDocument << "MOBI";
    // In no table.
    QTest::newRow(".profile") << ".profile" << kTypeCategoryOthers << "PROFILE";
    // Only the part after the last dot counts, so "tar" plays no role.
    QTest::newRow("archive.tar.gz") << "archive.tar.gz" << kTypeCategoryOthers << "GZ";
    // Unicode upper case turns the one letter "ß" into "SS", so the two-letter extension becomes a
    // key of three.
    QTest::newRow("unicode upper case") << "straße.ßx" << kTypeCategoryOthers << "SSX";
}

void TstFileTypeTables::runtimeIds()
{
    QFETCH(QString, name);
    QFETCH(quint32, category);
    QFETCH(QString, extension);
    QCOMPARE(GetFileTypeCategoryId(name), category);
    // Every row expects the same id, because init() restarts the counter and each row asks for one
    // new extension.
    QCOMPARE(GetFileTypeExtensionId(m_page, name, FsExFat), 2099999999u);
    QCOMPARE(gApp.RuntimeExtensionIds.value(extension), 2099999999);
    QCOMPARE(GetFileTypeName(2099999999u), extension);
}

void TstFileTypeTables::runtimeIdsRepeatPerExtension()
{
    QCOMPARE(GetFileTypeExtensionId(m_page, QStringLiteral("a.XYZ"), FsNtfs), 2099999999u);
    QCOMPARE(GetFileTypeExtensionId(m_page, QStringLiteral("b.abc"), FsNtfs), 2099999998u);
    // Same extension in any case, any file system: the same id.
    QCOMPARE(GetFileTypeExtensionId(m_page, QStringLiteral("c.xyz"), FsExFat), 2099999999u);
    QCOMPARE(GetFileTypeExtensionId(m_page, QStringLiteral("d.Abc"), FsHfsPlus), 2099999998u);
    // The counter holds the id given last and is lowered before the next one is given. Four
    // lookups of two extensions therefore leave it at 2099999998.
    QCOMPARE(m_page.NextExtensionId, 2099999998u);
    QCOMPARE(gApp.RuntimeExtensionIds.size(), 2);

    // The clean-up empties the run-time map; the next scan starts again.
    ClearFoundModel();
    m_page.NextExtensionId = kRuntimeExtensionIdStart;
    QCOMPARE(GetFileTypeName(2099999999u), QStringLiteral("OTHER FILES"));
    // After the restart "ABC" gets the id that "XYZ" had before, so a run-time id has a meaning
    // only within its own scan.
    QCOMPARE(GetFileTypeExtensionId(m_page, QStringLiteral("b.abc"), FsNtfs), 2099999999u);
}

void TstFileTypeTables::everyFixedKeyReadsBack()
{
    const auto fixed = FixedExtensionIds();
    QCOMPARE(fixed.size(), kFixedExtensionCount);
    QSet<quint32> ids;
    QSet<QString> keys;
    for (const auto &[key, id] : fixed) {
        // Run-time ids count down from the start value and fixed ids all lie above it, so the two
        // ranges cannot meet.
        QVERIFY2(id > kRuntimeExtensionIdStart, qPrintable(key));
        QVERIFY2(id != kNoExtensionFolderId, qPrintable(key));
        ids.insert(id);
        keys.insert(key);
        // Checks both directions: the lower-case extension leads to the id, and the id back to the
        // upper-case key.
        QCOMPARE(GetFileTypeExtensionId(m_page, QStringLiteral("file.") + key.toLower(), FsFat), id);
        QCOMPARE(GetFileTypeName(id), key);
    }
    // A set drops duplicates, so full sizes prove that no id and no key occurs twice.
    QCOMPARE(ids.size(), kFixedExtensionCount);
    QCOMPARE(keys.size(), kFixedExtensionCount);
    QVERIFY(gApp.RuntimeExtensionIds.isEmpty());
    // Row starts and a few keys of their own, as stored in scan files.
    QCOMPARE(FixedExtensionIdOf(QStringLiteral("NEF")), 2147481000u);
    QCOMPARE(FixedExtensionIdOf(QStringLiteral("PPTX")), 2147481245u);
    QCOMPARE(FixedExtensionIdOf(QStringLiteral("XLSX")), 2147481246u);
    QCOMPARE(FixedExtensionIdOf(QStringLiteral("IFF")), 2147484147u);
    QCOMPARE(FixedExtensionIdOf(QStringLiteral("DVCPROHD")), 2147490189u);
    // 0 means that there is no fixed id. "AAC" has a category all the same, as runtimeIds_data
    // shows.
    QCOMPARE(FixedExtensionIdOf(QStringLiteral("AAC")), 0u);
    QCOMPARE(fixed.first().first, QStringLiteral("NEF"));
    QCOMPARE(fixed.last().first, QStringLiteral("TXT"));

    QCOMPARE(GetFileTypeName(kNoExtensionFolderId), QStringLiteral("NO EXTENSION FILES"));
    QCOMPARE(GetFileTypeName(2147481046u), QStringLiteral("OTHER FILES")); // a gap of the table
    // 0 is no folder's id, and its name is the same fallback as for a gap in the table.
    QCOMPARE(GetFileTypeName(0), QStringLiteral("OTHER FILES"));
}

QTEST_GUILESS_MAIN(TstFileTypeTables)
#include "tst_file_type_tables.moc"
