// Names of recovered files: the path-safety table over hostile found names,
// the shortening to this system's 255-byte limit, and the entry names of a
// shared archive.
#include "saving/SaveNames.h"

#include <QtTest>

namespace {

// The properties every cleaned name has.
void CheckSafe(const QString &name, bool cleanedAgainSame = true)
{
    QVERIFY(!name.isEmpty());
    QVERIFY(name != QLatin1String(".") && name != QLatin1String(".."));
    QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && !name.contains(QLatin1Char('\\')));
    QVERIFY(name.toUtf8().size() <= 255);
    if (cleanedAgainSame)
        QCOMPARE(SafeName(name), name);
}

} // namespace

class TstSaveNames : public QObject
{
    Q_OBJECT
private slots:
    void safeNames_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "photo.jpg" << "photo.jpg";
        QTest::newRow("dot dot") << ".." << "--";
        QTest::newRow("dot") << "." << "-";
        QTest::newRow("dots") << "...." << "----";
        QTest::newRow("empty") << "" << "Unnamed-7";
        QTest::newRow("slash") << "a/b" << "a-b";
        QTest::newRow("backslash") << "a\\b" << "a-b";
        QTest::newRow("31 replaced") << "`~!@#$%^&*()_+=|:;<>,?/{}'\"[]\\\uFFFD" << QString(31, QLatin1Char('-'));
        QTest::newRow("kept") << "a b.c-d é 日本" << "a b.c-d é 日本";
        QTest::newRow("control") << QString("a\tb\x01" "c\x7F" "d") << "a-b-c-d";
        QTest::newRow("NUL ends") << QString::fromUtf16(u"ab\0cd", 5) << "ab";
        QTest::newRow("unpaired high") << QString(QChar(0xD800)) + "x" << "-x";
        QTest::newRow("unpaired low") << "x" + QString(QChar(0xDC00)) << "x-";
        QTest::newRow("pair kept") << QString::fromUtf16(u"\U0001F600.png") << QString::fromUtf16(u"\U0001F600.png");
        QTest::newRow("dot name") << ".hidden" << ".hidden";
        QTest::newRow("leading dots") << "..a" << "..a";
    }

    void safeNames()
    {
        QFETCH(QString, found);
        QFETCH(QString, cleaned);
        QCOMPARE(SafeName(found, 7), cleaned);
        CheckSafe(SafeName(found, 7));
    }

    // Long names: 300 units and 255 CJK units (765 UTF-8 bytes) fit the
    // byte limit at a character boundary with their extension kept.
    void longNames_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("extension");
        // Found names count up to 255 units: the end of a longer one is not part of it.
        QTest::newRow("300 units") << QString(296, QLatin1Char('a')) + ".jpg" << "";
        QTest::newRow("255 CJK") << QString(251, QChar(0x65E5)) + ".txt" << ".txt";
        QTest::newRow("CJK no extension") << QString(255, QChar(0x65E5)) << "";
        QTest::newRow("emoji pairs") << QString::fromUtf16(u"\U0001F600").repeated(120) + ".png" << ".png";
        QTest::newRow("long extension") << "a." + QString(254, QChar(0x65E5)) << "";
    }

    void longNames()
    {
        QFETCH(QString, found);
        QFETCH(QString, extension);
        const QString name = SafeName(found);
        CheckSafe(name);
        QVERIFY(name.endsWith(extension));
        QVERIFY(found.startsWith(name.left(name.size() - extension.size())));
        QVERIFY(!name.back().isHighSurrogate());
        // "Copy<n>_" in front still fits, the extension kept.
        const QString copy = PrefixedName(QStringLiteral("Copy12_"), name);
        CheckSafe(copy, false);
        QVERIFY(copy.startsWith(QLatin1String("Copy12_")) && copy.endsWith(extension));
    }

    // Two names that clean alike get distinct archive entries; folder
    // entries come once, outermost first, never with an empty name.
    void zipEntryNames()
    {
        ZipNameBook book;
        const QString folder = ZipNameBook::FolderPath({QStringLiteral("A:1"), QStringLiteral("..")});
        QCOMPARE(folder, QStringLiteral("A-1/--/"));
        QCOMPARE(book.NewFolderEntries(folder), QStringList({"A-1/", "A-1/--/"}));
        QCOMPARE(book.NewFolderEntries(folder), QStringList());
        QCOMPARE(book.NewFolderEntries(QString()), QStringList());
        QCOMPARE(book.FileEntry(folder, SafeName("a_b")), QStringLiteral("A-1/--/a-b"));
        QCOMPARE(book.FileEntry(folder, SafeName("a:b")), QStringLiteral("A-1/--/Copy1_a-b"));
        QCOMPARE(book.FileEntry(folder, SafeName("a?b")), QStringLiteral("A-1/--/Copy2_a-b"));
        // A file named like a folder entry of the same level.
        QCOMPARE(book.FileEntry(QStringLiteral("A-1/"), QStringLiteral("--")), QStringLiteral("A-1/Copy1_--"));
    }
};

QTEST_GUILESS_MAIN(TstSaveNames)
#include "tst_save_names.moc"
