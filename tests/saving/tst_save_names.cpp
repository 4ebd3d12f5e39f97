// Names of recovered files: a found name is kept but for what the
// destination cannot hold (the Posix and the Windows rule, table-tested),
// names never climb out of their folder, long names fit the 255-byte limit,
// the destination's rule is told from its mount type, and the entry names
// of a shared archive.
#include "saving/SaveNames.h"

#include <QtTest>

namespace {

// The properties every cleaned name has.
void CheckSafe(const QString &name, NameRule rule = NameRule::Posix, bool cleanedAgainSame = true)
{
    QVERIFY(!name.isEmpty());
    QVERIFY(name != QLatin1String(".") && name != QLatin1String(".."));
    QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QChar(0)));
    QVERIFY(name.toUtf8().size() <= 255);
    if (rule == NameRule::Windows) {
        for (const QChar c : name)
            QVERIFY2(c.unicode() >= 0x20 && !QStringLiteral("\\/:*?\"<>|").contains(c), qPrintable(name));
        QVERIFY(!name.endsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char(' ')));
    }
    if (cleanedAgainSame)
        QCOMPARE(SafeName(name, 0, rule), name);
}

// Every ordinary character a user may type into a name.
const QString kOrdinary = QStringLiteral("`~!@#$%^&()_+=,;'[]{}-");

} // namespace

class TstSaveNames : public QObject
{
    Q_OBJECT
private slots:
    // found name, its Posix name (ext, BTRFS, XFS, archives) and its
    // Windows name (FAT, exFAT, NTFS).
    void safeNames_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("posix");
        QTest::addColumn<QString>("windows");
        QTest::newRow("plain") << "photo.jpg" << "photo.jpg" << "photo.jpg";
        QTest::newRow("camera") << "IMG_0001.JPG" << "IMG_0001.JPG" << "IMG_0001.JPG";
        QTest::newRow("brackets") << "Report (final).docx" << "Report (final).docx" << "Report (final).docx";
        QTest::newRow("ampersand") << "Tom & Ann.jpg" << "Tom & Ann.jpg" << "Tom & Ann.jpg";
        QTest::newRow("ordinary") << kOrdinary << kOrdinary << kOrdinary;
        QTest::newRow("windows set") << "a\\b:c*d?e\"f<g>h|i" << "a\\b:c*d?e\"f<g>h|i" << "a_b_c_d_e_f_g_h_i";
        QTest::newRow("slash") << "a/b" << "a_b" << "a_b";
        QTest::newRow("traversal") << "../x" << ".._x" << ".._x";
        QTest::newRow("absolute") << "/etc/passwd" << "_etc_passwd" << "_etc_passwd";
        QTest::newRow("dot dot") << ".." << "__" << "__";
        QTest::newRow("dot") << "." << "_" << "_";
        QTest::newRow("dots") << "...." << "...." << "..._";
        QTest::newRow("empty") << "" << "Unnamed-7" << "Unnamed-7";
        QTest::newRow("control") << QString("a\tb\x01" "c\x7F" "d") << QString("a\tb\x01" "c\x7F" "d")
                                 << QString("a_b_c\x7F" "d");
        QTest::newRow("NUL ends") << QString::fromUtf16(u"ab\0cd", 5) << "ab" << "ab";
        QTest::newRow("undecodable") << QString::fromUtf16(u"a\uFFFDb") << "a_b" << "a_b";
        QTest::newRow("unpaired high") << QString(QChar(0xD800)) + "x" << "_x" << "_x";
        QTest::newRow("unpaired low") << "x" + QString(QChar(0xDC00)) << "x_" << "x_";
        QTest::newRow("pair kept") << QString::fromUtf16(u"\U0001F600.png") << QString::fromUtf16(u"\U0001F600.png")
                                   << QString::fromUtf16(u"\U0001F600.png");
        QTest::newRow("NFC") << QString::fromUtf16(u"caf\u00E9.txt") << QString::fromUtf16(u"caf\u00E9.txt")
                             << QString::fromUtf16(u"caf\u00E9.txt");
        QTest::newRow("NFD") << QString::fromUtf16(u"cafe\u0301.txt") << QString::fromUtf16(u"cafe\u0301.txt")
                             << QString::fromUtf16(u"cafe\u0301.txt");
        QTest::newRow("dot name") << ".hidden" << ".hidden" << ".hidden";
        QTest::newRow("trailing dot") << "notes." << "notes." << "notes_";
        QTest::newRow("trailing space") << "notes " << "notes " << "notes_";
        QTest::newRow("trailing dot space") << "a. " << "a. " << "a._";
        QTest::newRow("device") << "CON" << "CON" << "CON_";
        QTest::newRow("device case") << "nul.txt" << "nul.txt" << "nul_.txt";
        QTest::newRow("device port") << "COM1.tar.gz" << "COM1.tar.gz" << "COM1_.tar.gz";
        QTest::newRow("device space") << "AUX .log" << "AUX .log" << "AUX _.log";
        QTest::newRow("no device") << "CONSOLE.txt" << "CONSOLE.txt" << "CONSOLE.txt";
        QTest::newRow("no device 0") << "COM0" << "COM0" << "COM0";
    }

    void safeNames()
    {
        QFETCH(QString, found);
        QFETCH(QString, posix);
        QFETCH(QString, windows);
        QCOMPARE(SafeName(found, 7), posix);
        QCOMPARE(SafeName(found, 7, NameRule::Windows), windows);
        CheckSafe(SafeName(found, 7));
        CheckSafe(SafeName(found, 7, NameRule::Windows), NameRule::Windows);
    }

    // Long names: 300 units and 255 CJK units (765 UTF-8 bytes) fit the
    // byte limit at a character boundary with their extension kept.
    void longNames_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("extension");
        // Found names count up to 255 units: the end of a longer one is not part of it.
        QTest::newRow("300 units") << QString(296, QLatin1Char('a')) + ".jpg" << "";
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('b')) + ".jpg" << ".jpg";
        QTest::newRow("255 CJK") << QString(251, QChar(0x65E5)) + ".txt" << ".txt";
        QTest::newRow("CJK no extension") << QString(255, QChar(0x65E5)) << "";
        QTest::newRow("emoji pairs") << QString::fromUtf16(u"\U0001F600").repeated(120) + ".png" << ".png";
        QTest::newRow("long extension") << "a." + QString(254, QChar(0x65E5)) << "";
        QTest::newRow("cut before a space") << QString(84, QChar(0x65E5)) + "  " + QString(40, QChar(0x65E5)) << "";
    }

    void longNames()
    {
        QFETCH(QString, found);
        QFETCH(QString, extension);
        for (const NameRule rule : {NameRule::Posix, NameRule::Windows}) {
            const QString name = SafeName(found, 0, rule);
            CheckSafe(name, rule);
            QVERIFY(name.endsWith(extension));
            if (rule == NameRule::Posix)
                QVERIFY(found.startsWith(name.left(name.size() - extension.size())));
            QVERIFY(!name.back().isHighSurrogate());
            // "Copy<n>_" in front still fits, the extension kept.
            const QString copy = PrefixedName(QStringLiteral("Copy12_"), name, rule);
            CheckSafe(copy, rule, false);
            QVERIFY(copy.startsWith(QLatin1String("Copy12_")) && copy.endsWith(extension));
        }
        QCOMPARE(SafeName(QString(251, QLatin1Char('b')) + ".jpg").toUtf8().size(), 255);
    }

    // The destination's file system chooses the rule.
    void mountTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("windows");
        for (const char *t : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "fuseblk.exfat", "cifs"})
            QTest::newRow(t) << t << true;
        for (const char *t : {"ext4", "btrfs", "xfs", "tmpfs", "fuse.sshfs", "overlay", ""})
            QTest::newRow(t) << t << false;
    }

    void mountTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, windows);
        QCOMPARE(NameRuleOfMountType(type) == NameRule::Windows, windows);
    }

    // Two names that clean alike get distinct archive entries; folder
    // entries come once, outermost first, never with an empty name or one
    // that climbs out.
    void zipEntryNames()
    {
        ZipNameBook book;
        const QString folder =
            ZipNameBook::FolderPath({QStringLiteral("A:1"), QStringLiteral(".."), QStringLiteral("/")});
        QCOMPARE(folder, QStringLiteral("A:1/__/_/"));
        QCOMPARE(book.NewFolderEntries(folder), QStringList({"A:1/", "A:1/__/", "A:1/__/_/"}));
        QCOMPARE(book.NewFolderEntries(folder), QStringList());
        QCOMPARE(book.NewFolderEntries(QString()), QStringList());
        QCOMPARE(book.FileEntry(folder, SafeName("a_b")), QStringLiteral("A:1/__/_/a_b"));
        QCOMPARE(book.FileEntry(folder, SafeName("a/b")), QStringLiteral("A:1/__/_/Copy1_a_b"));
        QCOMPARE(book.FileEntry(folder, SafeName("a/b")), QStringLiteral("A:1/__/_/Copy2_a_b"));
        QCOMPARE(book.FileEntry(folder, SafeName("Tom & Ann.jpg")), QStringLiteral("A:1/__/_/Tom & Ann.jpg"));
        // A file named like a folder entry of the same level.
        QCOMPARE(book.FileEntry(QStringLiteral("A:1/"), QStringLiteral("__")), QStringLiteral("A:1/Copy1___"));
    }
};

QTEST_GUILESS_MAIN(TstSaveNames)
#include "tst_save_names.moc"
