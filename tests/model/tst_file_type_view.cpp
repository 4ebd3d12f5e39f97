// Filing found files in the File Type view: marks, indexes, folders made
// once per folder text, counters, the order of item requests, the category
// filter and the clean-up.
#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QtTest>
#include <QThread>

namespace {

std::u16string_view View(const QString &s)
{
    return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())};
}

// Files of an NTFS scan in the found list, as the reader adds them.
FoundEntry *AddFile(const QString &name, quint32 id, quint8 fsKind = FsNtfs, quint32 parentId = 5)
{
    FoundEntry e{};
    e.id = id;
    e.parentId = parentId;
    e.fsKind = fsKind;
    e.attributes = kAttrFile;
    e.size = 100;
    static FoundTreeFeed readerSide; // file entries make no item requests
    return InsertFoundEntry(readerSide, e, View(name), RootKindNtfs);
}

QList<FoundEntry *> ChildrenOf(quint32 id, quint8 typeState)
{
    // What the page's right pane lists for a File Type item.
    QList<FoundEntry *> out;
    for (FoundEntry *e : FoundChildren(id))
        if (e->typeParentId != 0 && e->typeState == typeState)
            out.append(e);
    return out;
}

QString NameOf(const FoundEntry *e)
{
    return e->name ? QString::fromUtf16(e->name) : QString();
}

} // namespace

class TstFileTypeView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstFilingMakesRootCategoryAndFolder();
    void folderFilesBesideAFolderOfTheSameId();
    void foldersPerFolderText_data();
    void foldersPerFolderText();
    void limitedScanFilesSelectedOnly();
    void folderEntriesOutsideCategoriesGoToOthers();
    void loadedEntriesAreFiledThroughTheHook();
    void filingByNumberEqualsTheLongWay();
    void filingByNumberHoldsWhileNothingChanged_data();
    void filingByNumberHoldsWhileNothingChanged();
    void cleanUpStartsTheViewAgain();
    void scanInfoWriterLeavesViewFoldersOut();

private:
    FoundTreeFeed m_page;
    ExtensionFolderList m_folders;
};

void TstFileTypeView::init()
{
    ClearFoundModel();
    ClearFileTypeView(m_page);
    ResetFileTypeIds(m_page);
    m_folders.Clear();
    m_page.Reset();
    gApp.ScanCategoryFlags = {1, 1, 1, 1, 1, 1, 0, 0};
    gApp.SelectedExtList.clear();
    gApp.ScanInfoLoadActive = 0;
    gApp.DeepScanFlag = 0;
    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Data (E:)")));
}

void TstFileTypeView::cleanup()
{
    gApp.LoadFileTypeFilers = {};
    ClearFoundModel();
    ClearFileTypeView(m_page);
}

void TstFileTypeView::firstFilingMakesRootCategoryAndFolder()
{
    FoundEntry *photo = AddFile(QStringLiteral("IMG_0001.jpg"), 40);
    m_page.TakeAll();
    const quint32 entries = gApp.FoundEntryCount, folders = gApp.FoundFolderCount;

    QVERIFY(FileEntryByType(m_page, m_folders, photo, RootKindNtfs));
    QCOMPARE(photo->typeState, kTypeLevelFile);
    QCOMPARE(photo->typeParentId, 2147490445u);
    QCOMPARE(photo->typeMark, kMarkUnchecked);
    QCOMPARE(photo->parentId, 5u); // the folder tree's parent is untouched
    QCOMPARE(gApp.TypeTreeRootCreated, 1u);
    QCOMPARE(gApp.FoundEntryCount, entries + 2); // top item and extension folder
    QCOMPARE(gApp.FoundFolderCount, folders + 1);

    // Top item, category, extension folder, in that order.
    const auto requests = m_page.TakeAll();
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(requests[0].kind, TreeItemRequest::RootItem);
    QCOMPARE(requests[0].rootStyle, RootItemStyle::FileTypeTree);
    QCOMPARE(requests[0].id, 5u);
    QCOMPARE(requests[1].kind, TreeItemRequest::TypeFolder);
    QCOMPARE(requests[1].level, kTypeLevelCategory);
    QCOMPARE(requests[1].id, kTypeCategoryPhotos);
    QCOMPARE(requests[1].parentId, 5u); // NTFS view root
    QCOMPARE(requests[1].caption, QStringLiteral("Photos"));
    QCOMPARE(requests[2].level, kTypeLevelExtension);
    QCOMPARE(requests[2].id, 2147490445u);
    QCOMPARE(requests[2].parentId, kTypeCategoryPhotos);
    QCOMPARE(requests[2].caption, QStringLiteral("JPG"));
    QCOMPARE(requests[2].fsKind, quint8(FsNtfs));

    // The folder records and the view's indexes.
    FoundEntry *category = gApp.FoundIdIndex.value(kTypeCategoryPhotos);
    QVERIFY(category);
    QCOMPARE(category->typeState, kTypeLevelCategory);
    QCOMPARE(category->typeParentId, 5u);
    QCOMPARE(category->attributes, kAttrFolder);
    QCOMPARE(category->fsKind, quint8(0));
    FoundEntry *jpg = gApp.FoundIdIndex.value(2147490445u);
    QVERIFY(jpg);
    QCOMPARE(NameOf(jpg), QStringLiteral("JPG"));
    QCOMPARE(jpg->typeParentId, kTypeCategoryPhotos);
    QCOMPARE(jpg->typeState, kTypeLevelExtension);
    QCOMPARE(jpg->fsKind, quint8(FsNtfs));
    QCOMPARE(gApp.FoundParentIndex.value(2147490445u), kTypeCategoryPhotos);
    QCOMPARE(gApp.FoundListTail, jpg);
    QCOMPARE(gApp.TypeExtensionIdList, QList<int>{int(2147490445u)});
    QCOMPARE(gApp.TypeCategoryExtensions.values(kTypeCategoryPhotos), QList<quint32>{2147490445u});
    QCOMPARE(gApp.TypeCategorySet.value(kTypeCategoryPhotos), kTypeCategoryPhotos);
    QCOMPARE(TypeFolderFiles(2147490445u), QList<FoundEntry *>{photo});
    QCOMPARE(m_folders.Find(QStringLiteral("JPG"))->count, 0u);

    // A second file of the same folder text adds no folder and no request.
    FoundEntry *second = AddFile(QStringLiteral("IMG_0002.JPG"), 41);
    m_page.TakeAll();
    QVERIFY(FileEntryByType(m_page, m_folders, second, RootKindNtfs));
    QCOMPARE(gApp.FoundEntryCount, entries + 2);
    QVERIFY(m_page.TakeAll().empty());
    QCOMPARE(m_folders.Find(QStringLiteral("JPG"))->count, 1u);
    QCOMPARE(gApp.TypeExtensionIdList.size(), 1);

    // A further extension of the same category: one folder, no category.
    FoundEntry *png = AddFile(QStringLiteral("scan.png"), 42);
    m_page.TakeAll();
    QVERIFY(FileEntryByType(m_page, m_folders, png, RootKindNtfs));
    QCOMPARE(gApp.FoundEntryCount, entries + 3);
    QCOMPARE(gApp.FoundFolderCount, folders + 2);
    const auto more = m_page.TakeAll();
    QCOMPARE(more.size(), size_t(1));
    QCOMPARE(more[0].caption, QStringLiteral("PNG"));

    // Right pane: files under the extension folder, folders under the category.
    QCOMPARE(ChildrenOf(2147490445u, kTypeLevelFile).size(), 2);
    QCOMPARE(ChildrenOf(kTypeCategoryPhotos, kTypeLevelExtension).size(), 2);
    QVERIFY(ChildrenOf(kTypeCategoryPhotos, kTypeLevelFile).isEmpty());
}

// An extension folder's files come back from the view's lists, also where a
// folder of the scan has the extension folder's id: a file inside that
// folder is under the id twice (once as the folder's child) and listed
// once, the folder's other files (filed elsewhere or not at all) are not
// listed.
void TstFileTypeView::folderFilesBesideAFolderOfTheSameId()
{
    const quint32 shared = kNoExtensionFolderId;
    FoundEntry *inside = AddFile(QStringLiteral("README"), 40, FsNtfs, shared);
    QVERIFY(FileEntryByType(m_page, m_folders, inside, RootKindNtfs));
    FoundEntry *photo = AddFile(QStringLiteral("a.jpg"), 41, FsNtfs, shared);
    QVERIFY(FileEntryByType(m_page, m_folders, photo, RootKindNtfs));
    FoundEntry *outside = AddFile(QStringLiteral("notes"), 42);
    QVERIFY(FileEntryByType(m_page, m_folders, outside, RootKindNtfs));
    FoundEntry *unfiled = AddFile(QStringLiteral("LICENSE"), 43, FsNtfs, shared);
    QVERIFY(unfiled);
    QCOMPARE(inside->typeParentId, shared);
    QCOMPARE(gApp.FoundChildrenIndex.count(shared), 3);
    QCOMPARE(FoundChildren(shared).size(), 5);
    QCOMPARE(TypeFolderFiles(shared), (QList<FoundEntry *>{outside, inside}));
    QCOMPARE(TypeFolderFiles(photo->typeParentId), QList<FoundEntry *>{photo});
    QCOMPARE(gApp.TypeFiledFileCount, 3u);
}

void TstFileTypeView::foldersPerFolderText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");    // extension folders, in order
    QTest::addColumn<QList<quint32>>("categories"); // their categories
    QTest::newRow("JPG three ways") << QStringList{"photo.JPG", "photo.jpg", "photo. jpg"}
                                    << QStringList{"JPG"} << QList<quint32>{kTypeCategoryPhotos};
    QTest::newRow("no extension") << QStringList{"README", "file.", "   ", "notes.   "}
                                  << QStringList{"NO EXTENSION FILES"} << QList<quint32>{kTypeCategoryOthers};
    QTest::newRow("unknown extensions") << QStringList{".profile", "archive.tar.gz", "b.GZ"}
                                        << QStringList{"PROFILE", "GZ"}
                                        << QList<quint32>{kTypeCategoryOthers, kTypeCategoryOthers};
    QTest::newRow("acc and aac") << QStringList{"song.acc", "song.aac"} << QStringList{"ACC", "AAC"}
                                 << QList<quint32>{kTypeCategoryOthers, kTypeCategoryAudio};
    // A 255-unit name that starts with ".": a 254-unit extension, shown empty.
    QTest::newRow("254-unit extension") << QStringList{QStringLiteral(".") + QString(254, QLatin1Char('q'))}
                                        << QStringList{QString()} << QList<quint32>{kTypeCategoryOthers};
    // Names are read up to 255 units: the extension of a longer name is cut.
    QTest::newRow("overlong name") << QStringList{QString(250, QLatin1Char('a')) + QStringLiteral(".jpgxyz")}
                                   << QStringList{"JPGX"} << QList<quint32>{kTypeCategoryOthers};
}

void TstFileTypeView::foldersPerFolderText()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    QFETCH(QList<quint32>, categories);
    quint32 id = 100;
    for (const QString &name : names)
        QVERIFY(FileEntryByType(m_page, m_folders, AddFile(name, id++), RootKindNtfs));
    QStringList madeCaptions;
    QList<quint32> madeCategories;
    QSet<quint32> categoryRequests;
    for (const TreeItemRequest &r : m_page.TakeAll()) {
        if (r.kind != TreeItemRequest::TypeFolder)
            continue;
        if (r.level == kTypeLevelExtension) {
            madeCaptions << r.caption;
            madeCategories << r.parentId;
            QVERIFY(categoryRequests.contains(r.parentId)); // its category came first
        } else {
            QVERIFY(!categoryRequests.contains(r.id)); // each category once
            categoryRequests.insert(r.id);
        }
    }
    QCOMPARE(madeCaptions, captions);
    QCOMPARE(madeCategories, categories);
    QCOMPARE(m_folders.Size(), captions.size());
    QCOMPARE(gApp.TypeExtensionIdList.size(), captions.size());
    // Every file sits in exactly one extension folder's list.
    int filed = 0;
    for (int folderId : gApp.TypeExtensionIdList)
        filed += ChildrenOf(quint32(folderId), kTypeLevelFile).size();
    QCOMPARE(filed, names.size());

    // Files of the same names again (their extensions known by now) go to
    // the same folders, and no folder is made.
    QList<FoundEntry *> firsts;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->typeState == kTypeLevelFile)
            firsts << e;
    QCOMPARE(firsts.size(), names.size());
    const quint32 entries = gApp.FoundEntryCount;
    for (int i = 0; i < names.size(); ++i) {
        FoundEntry *again = AddFile(names[i], id++);
        QVERIFY(FileEntryByType(m_page, m_folders, again, RootKindNtfs));
        QCOMPARE(again->typeParentId, firsts[i]->typeParentId);
        QVERIFY(ChildrenOf(again->typeParentId, kTypeLevelFile).contains(again));
    }
    QVERIFY(m_page.TakeAll().empty());
    QCOMPARE(gApp.FoundEntryCount, entries); // no folder counted either
    QCOMPARE(m_folders.Size(), captions.size());
    QCOMPARE(gApp.TypeFiledFileCount, quint32(2 * names.size()));
}

void TstFileTypeView::limitedScanFilesSelectedOnly()
{
    gApp.ScanCategoryFlags = {0, 0, 0, 0, 0, 1, 0, 0}; // photos only
    gApp.SelectedExtList = {"JPG", "PNG"};
    FoundEntry *text = AddFile(QStringLiteral("notes.txt"), 50);
    FoundEntry *folderLike = AddFile(QStringLiteral("DCIM"), 51);
    m_page.TakeAll();
    const quint32 entries = gApp.FoundEntryCount;
    QVERIFY(!FileEntryByType(m_page, m_folders, text, RootKindNtfs));
    QVERIFY(!FileEntryByType(m_page, m_folders, folderLike, RootKindNtfs));
    QCOMPARE(text->typeParentId, 0u);
    QCOMPARE(text->typeState, quint8(0));
    QCOMPARE(gApp.FoundEntryCount, entries);
    QCOMPARE(gApp.TypeTreeRootCreated, 0u);
    QVERIFY(m_page.TakeAll().empty());

    QVERIFY(FileEntryByType(m_page, m_folders, AddFile(QStringLiteral("a.png"), 52), RootKindNtfs));
    QCOMPARE(gApp.TypeExtensionIdList, QList<int>{int(FixedExtensionIdOf(QStringLiteral("PNG")))});

    // A reader's own selected-extension test replaces the default one.
    auto acceptAll = [](std::u16string_view) { return true; };
    QVERIFY(FileEntryByType(m_page, m_folders, text, RootKindNtfs, acceptAll));
}

void TstFileTypeView::folderEntriesOutsideCategoriesGoToOthers()
{
    FoundEntry prepared{};
    prepared.attributes = kAttrFolder;
    prepared.id = 2099999000u;
    prepared.typeParentId = 12345; // no category of the view
    prepared.typeState = kTypeLevelExtension;
    FoundEntry *added = AddTypeTreeFolderEntry(m_page, prepared, u"ODD", RootKindExFat);
    QVERIFY(added);
    QCOMPARE(added->typeParentId, kTypeCategoryOthers);
    QCOMPARE(ChildrenOf(kTypeCategoryOthers, kTypeLevelExtension), QList<FoundEntry *>{added});
    const auto requests = m_page.TakeAll();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].id, kTypeCategoryOthers);
    QCOMPARE(requests[0].parentId, 1u); // exFAT view root
    QCOMPARE(requests[1].parentId, kTypeCategoryOthers);

    // Without the folder bit nothing is added.
    prepared.attributes = kAttrFile;
    const FoundEntry *tail = gApp.FoundListTail;
    QVERIFY(!AddTypeTreeFolderEntry(m_page, prepared, u"ODD", RootKindExFat));
    QCOMPARE(gApp.FoundListTail, tail);
    QVERIFY(m_page.TakeAll().empty());
}

void TstFileTypeView::loadedEntriesAreFiledThroughTheHook()
{
    SetLoadFileTypeFiler(RootKindNtfs, m_page, m_folders);
    gApp.ScanInfoLoadActive = 1;
    FoundEntry file{};
    file.id = 70;
    file.parentId = 5;
    file.fsKind = FsNtfs;
    file.attributes = kAttrFile;
    FoundEntry *added = InsertFoundEntry(m_page, file, u"clip.MP4", RootKindNtfs);
    QVERIFY(added);
    QCOMPARE(added->typeParentId, FixedExtensionIdOf(QStringLiteral("MP4")));
    QVERIFY(gApp.TypeCategorySet.contains(kTypeCategoryVideo));
    QCOMPARE(gApp.TypeTreeRootCreated, 1u);

    // As the load files a batch: under its own hold of the mutex, which the
    // filing must not take again (on its own thread, so that a filing that
    // waits for the mutex fails here instead of hanging the test).
    FoundEntry second = file;
    second.id = 71;
    const quint32 filedBefore = gApp.TypeFiledFileCount;
    FoundEntry *inserted = nullptr;
    bool heldAfter = true;
    std::unique_ptr<QThread> loader(QThread::create([&]() {
        QMutexLocker lock(&gApp.FoundModelMutex);
        const std::function<void(FoundEntry *)> *filer = nullptr;
        inserted = InsertFoundEntryLocked(m_page, second, u"notes.TXT", RootKindNtfs, nullptr, filer);
        if (filer) {
            const FilingWithModelHeld held;
            (*filer)(inserted);
        }
        heldAfter = FilingWithModelHeld::Here();
    }));
    loader->start();
    QVERIFY2(loader->wait(10000), "the filing waited for the mutex its caller holds");
    gApp.ScanInfoLoadActive = 0;
    QVERIFY(inserted);
    QCOMPARE(inserted->typeParentId, FixedExtensionIdOf(QStringLiteral("TXT")));
    QCOMPARE(gApp.TypeFiledFileCount, filedBefore + 1);
    QVERIFY(!heldAfter);
}

namespace {

// Files `names` as a load does: each name's written extension numbered in
// order of first meeting, a file of a number filed before filed by that
// number where it still holds, every other one through the load's filer
// under its number, all under one hold of the model mutex. Gives each
// file's place ("name > folder") and, in `byNumber`, how many were filed
// by their number.
QStringList FileAsALoad(const QStringList &names, bool numbered, int *byNumber)
{
    NumberedExtensions numbers;
    QHash<QString, quint16> numberOf;
    QList<FoundEntry *> files;
    for (int i = 0; i < names.size(); ++i)
        files.append(AddFile(names[i], quint32(100 + i)));
    *byNumber = 0;
    gApp.ScanInfoLoadActive = 1;
    {
        const std::function<void(FoundEntry *)> *filer = &gApp.LoadFileTypeFilers[RootKindNtfs];
        QMutexLocker lock(&gApp.FoundModelMutex);
        const FilingWithModelHeld held;
        for (int i = 0; i < files.size(); ++i) {
            const std::u16string_view written = WrittenExtensionOfName(View(names[i]));
            const QString key = QString::fromUtf16(written.data(), int(written.size()));
            if (!numberOf.contains(key))
                numberOf.insert(key, quint16(numberOf.size() + 1));
            const quint16 number = numbered ? numberOf.value(key) : 0;
            if (FileByNumberLocked(numbers, number, files[i], filer)) {
                ++*byNumber;
                continue;
            }
            const FilingByNumber scope(numbers, files[i], number, filer);
            (*filer)(files[i]);
        }
    }
    gApp.ScanInfoLoadActive = 0;
    QStringList places;
    for (int i = 0; i < files.size(); ++i) {
        const FoundEntry *folder = gApp.FoundIdIndex.value(files[i]->typeParentId);
        places.append(names[i] + QStringLiteral(" > ") + (folder ? NameOf(folder) : QStringLiteral("?")));
    }
    return places;
}

} // namespace

// A load files the next files of an extension by the number its reading
// thread gave the extension: the same folders, lists and counts as filing
// each one the long way, with names that differ only in white space and
// case, without a dot, and with a dot at the end.
void TstFileTypeView::filingByNumberEqualsTheLongWay()
{
    const QStringList names = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral(" c.jpg "),
                               QStringLiteral("d.JPG"), QStringLiteral("e. jpg"), QStringLiteral("README"),
                               QStringLiteral("LICENSE"), QStringLiteral("f."), QStringLiteral("g.tar.gz"),
                               QStringLiteral("h.gz"), QStringLiteral("i.jpg"), QStringLiteral("j.JPG")};
    SetLoadFileTypeFiler(RootKindNtfs, m_page, m_folders);
    struct Run
    {
        QStringList places;
        quint32 filed = 0;
        QList<int> perFolder;
        int byNumber = 0;
    };
    const auto run = [&](bool numbered) {
        Run r;
        r.places = FileAsALoad(names, numbered, &r.byNumber);
        r.filed = gApp.TypeFiledFileCount;
        for (const int id : gApp.TypeExtensionIdList)
            r.perFolder.append(TypeFolderFiles(quint32(id)).size());
        for (const ExtensionFolderRecord *f = m_folders.Head(); f; f = f->next)
            r.perFolder.append(int(f->count));
        return r;
    };
    const Run numbered = run(true);
    init();
    SetLoadFileTypeFiler(RootKindNtfs, m_page, m_folders);
    const Run longWay = run(false);

    QCOMPARE(numbered.places, longWay.places);
    QVERIFY(numbered.places.contains(QStringLiteral(" c.jpg  > JPG")));
    QVERIFY(numbered.places.contains(QStringLiteral("README > NO EXTENSION FILES")));
    QCOMPARE(numbered.filed, quint32(names.size()));
    QCOMPARE(numbered.filed, longWay.filed);
    QCOMPARE(numbered.perFolder, longWay.perFolder);
    // "jpg" four more times, "JPG" once more, none ("f." too) twice more,
    // "gz" once more.
    QCOMPARE(numbered.byNumber, 8);
    QCOMPARE(longWay.byNumber, 0);
}

void TstFileTypeView::filingByNumberHoldsWhileNothingChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("holds");
    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("the list emptied") << "list" << false;
    QTest::newRow("another list made") << "another list" << false;
    QTest::newRow("the view emptied") << "generation" << false;
    QTest::newRow("no top item") << "top item" << false;
    QTest::newRow("chosen categories only") << "limited" << false;
    QTest::newRow("another filer") << "filer" << false;
    QTest::newRow("no load") << "no load" << false;
    QTest::newRow("noted again under another context") << "context" << false;
}

// What a number's filing came to is used only while everything it rests
// on stands; otherwise the next file goes the long way, and is filed.
void TstFileTypeView::filingByNumberHoldsWhileNothingChanged()
{
    QFETCH(QString, change);
    QFETCH(bool, holds);
    SetLoadFileTypeFiler(RootKindNtfs, m_page, m_folders);
    const std::function<void(FoundEntry *)> *filer = &gApp.LoadFileTypeFilers[RootKindNtfs];
    NumberedExtensions numbers;
    FoundEntry *first = AddFile(QStringLiteral("one.png"), 90);
    FoundEntry *second = AddFile(QStringLiteral("two.png"), 91);
    gApp.ScanInfoLoadActive = 1;
    QMutexLocker lock(&gApp.FoundModelMutex);
    const FilingWithModelHeld held;
    QVERIFY(!FileByNumberLocked(numbers, 7, first, filer)); // nothing noted yet
    {
        const FilingByNumber scope(numbers, first, 7, filer);
        (*filer)(first);
    }
    QVERIFY(numbers.At(7)->known);

    const void *askedFiler = filer;
    std::unique_ptr<ExtensionFolderList> another;
    if (change == QLatin1String("list"))
        m_folders.Clear();
    else if (change == QLatin1String("another list"))
        another = std::make_unique<ExtensionFolderList>();
    else if (change == QLatin1String("generation"))
        ++gApp.TypeViewGeneration;
    else if (change == QLatin1String("top item"))
        gApp.TypeTreeRootCreated = 0;
    else if (change == QLatin1String("limited"))
        gApp.ScanCategoryFlags = {0, 1, 0, 0, 0, 0, 0, 0};
    else if (change == QLatin1String("filer"))
        askedFiler = &gApp.LoadFileTypeFilers[RootKindFat];
    else if (change == QLatin1String("no load"))
        gApp.ScanInfoLoadActive = 0;
    else if (change == QLatin1String("context"))
        m_folders.NoteKnown(u"png", numbers.At(7)->known->extensionId, numbers.At(7)->known->record, "Other");
    const quint32 filedBefore = gApp.TypeFiledFileCount;
    QCOMPARE(FileByNumberLocked(numbers, 7, second, askedFiler), holds);
    QCOMPARE(gApp.TypeFiledFileCount, filedBefore + (holds ? 1 : 0));
    gApp.ScanInfoLoadActive = 0;
    if (holds) {
        QCOMPARE(second->typeParentId, first->typeParentId);
        QCOMPARE(second->typeState, kTypeLevelFile);
        QVERIFY(TypeFolderFiles(first->typeParentId).contains(second));
    } else {
        QCOMPARE(second->typeState, quint8(0)); // untouched
    }
}

void TstFileTypeView::cleanUpStartsTheViewAgain()
{
    QVERIFY(FileEntryByType(m_page, m_folders, AddFile(QStringLiteral("a.xyz"), 80), RootKindNtfs));
    QCOMPARE(m_page.NextExtensionId, 2099999999u);
    QVERIFY(GroupNoExtensionFiles(m_page, AddFile(QStringLiteral("b.qqq"), 81)));
    QCOMPARE(m_page.DiscExtensionFolders.Size(), 1);

    // The page's clean-up and reset before the next scan.
    ClearFoundModel();
    ClearFileTypeView(m_page);
    ResetFileTypeIds(m_page);
    m_folders.Clear();
    QVERIFY(gApp.TypeFiledFileCount == 0 && gApp.TypeExtensionIdList.isEmpty()
            && gApp.TypeCategoryExtensions.isEmpty() && gApp.TypeCategorySet.isEmpty()
            && gApp.RuntimeExtensionIds.isEmpty());
    QCOMPARE(m_page.DiscExtensionFolders.Size(), 0);
    QCOMPARE(gApp.TypeTreeRootCreated, 0u);

    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Data (E:)")));
    m_page.TakeAll();
    FoundEntry *again = AddFile(QStringLiteral("c.qqq"), 82);
    QVERIFY(FileEntryByType(m_page, m_folders, again, RootKindNtfs));
    QCOMPARE(again->typeParentId, 2099999999u);
    QCOMPARE(m_page.TakeAll().front().kind, TreeItemRequest::RootItem); // a new top item

    // An owner that keeps its folders over the clean-up: its next file of
    // an extension filed before gets that extension's run-time id again.
    ExtensionFolderList kept;
    QVERIFY(FileEntryByType(m_page, kept, AddFile(QStringLiteral("d.www"), 83), RootKindNtfs));
    ClearFileTypeView(m_page);
    QVERIFY(FileEntryByType(m_page, kept, AddFile(QStringLiteral("e.www"), 84), RootKindNtfs));
    QVERIFY(gApp.RuntimeExtensionIds.contains(QStringLiteral("WWW")));

    // The model emptied under such an owner, and the view's top item made
    // before the next file (as a load makes it at its first folder): the
    // extension's folder is made again in the new model.
    QVERIFY(FileEntryByType(m_page, kept, AddFile(QStringLiteral("f.jpg"), 85), RootKindNtfs));
    ClearFoundModel();
    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Data (E:)")));
    CreateFileTypeTreeRoot(m_page);
    gApp.TypeTreeRootCreated = 1;
    m_page.TakeAll();
    FoundEntry *next = AddFile(QStringLiteral("g.jpg"), 86);
    QVERIFY(FileEntryByType(m_page, kept, next, RootKindNtfs));
    FoundEntry *folder = gApp.FoundIdIndex.value(next->typeParentId);
    QVERIFY(folder && folder->typeState == kTypeLevelExtension);
    QCOMPARE(kept.Size(), 1);
    bool posted = false;
    for (const TreeItemRequest &r : m_page.TakeAll())
        posted = posted || (r.kind == TreeItemRequest::TypeFolder && r.id == next->typeParentId);
    QVERIFY(posted);
}

void TstFileTypeView::scanInfoWriterLeavesViewFoldersOut()
{
    QVERIFY(FileEntryByType(m_page, m_folders, AddFile(QStringLiteral("a.doc"), 90), RootKindNtfs));
    FoundEntry folder{};
    folder.id = 91;
    folder.parentId = 5;
    folder.fsKind = FsNtfs;
    folder.attributes = kAttrFolder;
    QVERIFY(AddFolderEntry(m_page, folder, QStringLiteral("Docs")));
    QStringList stored;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsStoredInScanInfo(*e))
            stored << NameOf(e);
    QCOMPARE(stored, (QStringList{"Data (E:)", "a.doc", "Docs"}));
}

QTEST_GUILESS_MAIN(TstFileTypeView)
#include "tst_file_type_view.moc"
