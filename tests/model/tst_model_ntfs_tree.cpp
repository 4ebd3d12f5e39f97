// A real NTFS tree as oracle: the folders and files that The Sleuth Kit
// lists in an image made by mkntfs and ntfs-3g (deleted ones included) go
// through AddFolderEntry and InsertFoundEntry the way a reader adds them;
// walking the children index from the root must give back every path.
#include "core/GlobalApp.h"
#include "model/FoundModel.h"

#include "TestPaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// One fls line that passed the filter. The path starts at the image root without a leading slash,
// and inode is the first number of the address, so "64-144-2" gives 64.
struct Listed
{
    QString path;
    quint32 inode;
    bool folder;
    bool deleted;
};

// Waits without a time limit, since building the image may take long, and hands back standard
// output alone. A crash is reported as -1, so it can't pass for an exit code of 0.
QString Run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(-1);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Borrows the string's UTF-16 buffer without copying it, so the view must not outlive `s` or a
// change to it.
std::u16string_view View(const QString &s)
{
    return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())};
}

// Collects the paths below `id` depth first, naming each child by the prefix built on the way
// down. A path met twice fails here, because the set alone would swallow the duplicate.
void Walk(quint32 id, const QString &prefix, QSet<QString> &paths, int depth)
{
    // A parent cycle in the index would recurse without end; the depth limit turns it into a test
    // failure.
    QVERIFY(depth < 64);
    for (FoundEntry *child : gApp.FoundChildrenIndex.values(id)) {
        const QString path = prefix + QString::fromUtf16(child->name);
        QVERIFY2(!paths.contains(path), qPrintable(path));
        paths.insert(path);
        if (IsFolderEntry(*child))
            Walk(child->id, path + QLatin1Char('/'), paths, depth + 1);
    }
}

} // namespace

class TstModelNtfsTree : public QObject
{
    Q_OBJECT
private slots:
    void pathsMatchTheSleuthKit();
};

void TstModelNtfsTree::pathsMatchTheSleuthKit()
{
    if (QStandardPaths::findExecutable(QStringLiteral("fls")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("ifind")).isEmpty())
        QSKIP("The Sleuth Kit (fls, ifind) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int code = 0;
    Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_fixture.sh")), dir.path()}, &code);
    // The script's exit code 77 means the image can't be built on this machine, which skips the
    // test; any other code but 0 fails it.
    if (code == 77)
        QSKIP("cannot build the NTFS image here (needs mkntfs, ntfs-3g, FUSE and root)");
    QCOMPARE(code, 0);
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));

    // "d/d 64-144-2:\tDocuments", "-/r * 97-128-2:\ttodelete/gone1.txt"
    const QRegularExpression line(QStringLiteral(R"(^(\S)/(\S)\s+(\*\s+)?(\d+)[^:\t]*:\t(.*)$)"));
    QList<Listed> listed;
    QHash<QString, quint32> inodeOfPath;
    const QString fls = Run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}, &code);
    QCOMPARE(code, 0);
    for (const QString &text : fls.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // For "-/r * 97-128-2:\ttodelete/gone1.txt" the captures are "-", "r", "* ", "97" and the
        // path. The third is empty for an entry that isn't deleted.
        const auto m = line.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const QString path = m.captured(5);
        // Virtual entries and named streams are no MFT records of their own.
        if (m.captured(1) == QLatin1String("V") || path.startsWith(QLatin1String("$OrphanFiles"))
            || path.contains(QLatin1Char(':')))
            continue;
        const bool folder = m.captured(2) == QLatin1String("d");
        listed.append({path, m.captured(4).toUInt(), folder, !m.captured(3).isEmpty()});
        inodeOfPath.insert(path, listed.last().inode);
    }
    // Without a deleted folder in the listing the comparison below could pass with that case
    // untested.
    QVERIFY(std::any_of(listed.begin(), listed.end(), [](const Listed &l) { return l.deleted && l.folder; }));

    // ifind names the same inodes for what is still allocated.
    for (const Listed &l : listed)
        if (!l.deleted && !l.path.startsWith(QLatin1Char('$')))
            QCOMPARE(Run(QStringLiteral("ifind"), {QStringLiteral("-n"), l.path, image}).trimmed().toUInt(),
                     l.inode);

    // Folders first, parents before children, then the files.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        // Depth is the number of slashes: "a" has 0 and "a/b" has 1, so a folder is added after
        // the one that holds it.
        if (a.folder != b.folder)
            return a.folder;
        return a.path.count(QLatin1Char('/')) < b.path.count(QLatin1Char('/'));
    });
    ClearFoundModel();
    FoundTreeFeed feed;
    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Fixture")));
    QSet<QString> expected;
    for (const Listed &l : listed) {
        const int slash = l.path.lastIndexOf(QLatin1Char('/'));
        const QString name = l.path.mid(slash + 1);
        FoundEntry e{};
        e.id = l.inode;
        // A path without a slash lies in the root directory, MFT record 5. For
        // "todelete/inner/deeper/gone3.txt" the parent is the inode listed for
        // "todelete/inner/deeper"; an unlisted parent gives 0, which the next check catches.
        e.parentId = slash < 0 ? 5 : inodeOfPath.value(l.path.left(slash));
        QVERIFY2(e.parentId != 0, qPrintable(l.path));
        e.location = l.inode;
        e.fsKind = FsNtfs;
        e.attributes = l.folder ? kAttrFolder : kAttrFile;
        e.entryFlags = l.deleted ? kEntryDeleted : 0;
        if (l.folder)
            QVERIFY2(AddFolderEntry(feed, e, name), qPrintable(l.path));
        else
            QVERIFY2(InsertFoundEntry(feed, e, View(name), RootKindNtfs), qPrintable(l.path));
        expected.insert(l.path);
    }

    QSet<QString> rebuilt;
    Walk(5, QString(), rebuilt, 0);
    // Comparing whole sets catches a lost entry as well as one that turns up under a wrong path.
    QCOMPARE(rebuilt, expected);
    // These two make sure that the listing held a deeply nested deleted file and names beyond
    // ASCII, so that equal sets prove something about them.
    QVERIFY(expected.contains(QStringLiteral("todelete/inner/deeper/gone3.txt")));
    QVERIFY(expected.contains(QStringLiteral("Größe/Ünïcödé/datei.txt")));
    ClearFoundModel();
}

QTEST_GUILESS_MAIN(TstModelNtfsTree)
#include "tst_model_ntfs_tree.moc"
