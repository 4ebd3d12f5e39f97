#include "core/GlobalApp.h"

#include <QtTest>

using Choice = std::array<quint8, 6>; // Everything, Documents, Emails, Videos, Audio, Photos
using Flags = std::array<quint8, 6>;  // all, documents, e-mails, photos, videos, audio

using Marks = QList<QPair<int, QByteArray>>;

Q_DECLARE_METATYPE(Choice)

class TestScanCategories : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void categories_data();
    void categories();
    void unknownProductChangesNothing();
    void extensionFilter_data();
    void extensionFilter();
};

void TestScanCategories::cleanup()
{
    gApp.Product = 0;
    gApp.RecoverCategoryChoice = {};
    gApp.ScanCategoryFlags = {};
    gApp.SelectedExtList.clear();
}

void TestScanCategories::categories_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QByteArray>("flags");
    // Expected list: its length, then index/extension pairs that mark where
    // each category's block starts, so the order of the blocks is checked.
    QTest::addColumn<int>("listLength");
    QTest::addColumn<Marks>("marks");

    QTest::newRow("data, everything") << 16 << Choice{1, 0, 0, 0, 0, 0}
                                      << QByteArray("\1\1\1\1\1\1", 6) << 0 << Marks{};
    QTest::newRow("data, everything with others") << 16 << Choice{1, 1, 0, 1, 0, 0}
                                                  << QByteArray("\1\1\1\1\1\1", 6) << 0 << Marks{};
    QTest::newRow("data, documents only")
        << 16 << Choice{0, 1, 0, 0, 0, 0} << QByteArray("\0\1\0\0\0\0", 6) << 79
        << Marks{{0, "MDB"}, {78, "MOBI"}};
    QTest::newRow("data, photos and audio: photos first")
        << 16 << Choice{0, 0, 0, 0, 1, 1} << QByteArray("\0\0\0\1\0\1", 6) << 105
        << Marks{{0, "NEF"}, {66, "CR3"}, {67, "WAV"}, {104, "OPUS"}};
    QTest::newRow("data, photos only") << 16 << Choice{0, 0, 0, 0, 0, 1} << QByteArray("\0\0\0\1\0\0", 6) << 67
                                       << Marks{{0, "NEF"}, {66, "CR3"}};
    QTest::newRow("data, e-mails only") << 16 << Choice{0, 0, 1, 0, 0, 0} << QByteArray("\0\0\1\0\0\0", 6) << 11
                                        << Marks{{0, "EMLX"}};
    QTest::newRow("data, every category: documents, e-mails, photos, audio, videos")
        << 16 << Choice{0, 1, 1, 1, 1, 1} << QByteArray("\0\1\1\1\1\1", 6) << 256
        << Marks{{0, "MDB"}, {79, "EMLX"}, {90, "NEF"}, {157, "WAV"}, {195, "AVI"}, {255, "BRAW"}};
    QTest::newRow("data, nothing chosen") << 16 << Choice{} << QByteArray(6, '\0') << 0 << Marks{};
    QTest::newRow("photo, everything: never the all flag")
        << 32 << Choice{1, 0, 0, 0, 0, 0} << QByteArray("\0\0\0\1\1\1", 6) << 166
        << Marks{{0, "NEF"}, {67, "WAV"}, {105, "AVI"}, {165, "BRAW"}};
    QTest::newRow("photo, documents and e-mails ignored")
        << 32 << Choice{0, 1, 1, 0, 0, 0} << QByteArray(6, '\0') << 0 << Marks{};
    QTest::newRow("photo, videos only") << 32 << Choice{0, 1, 0, 1, 0, 0}
                                        << QByteArray("\0\0\0\0\1\0", 6) << 61
                                        << Marks{{0, "AVI"}, {60, "BRAW"}};
}

void TestScanCategories::categories()
{
    QFETCH(int, product);
    QFETCH(Choice, choice);
    QFETCH(QByteArray, flags);
    QFETCH(int, listLength);
    QFETCH(Marks, marks);

    gApp.Product = quint8(product);
    gApp.RecoverCategoryChoice = choice;
    gApp.ScanCategoryFlags.fill(7); // stale values of an earlier scan
    gApp.SelectedExtList = {"STALE"};
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();

    for (int i = 0; i < 6; ++i)
        QCOMPARE(int(gApp.ScanCategoryFlags[i]), int(flags[i]));
    QCOMPARE(gApp.SelectedExtList.size(), listLength);
    for (const auto &mark : marks)
        QCOMPARE(gApp.SelectedExtList.at(mark.first), mark.second);
    // The readers filter exactly when a category list was built.
    QCOMPARE(CategoryFilterActive(gApp.ScanCategoryFlags), listLength > 0);
    // M4B belongs to audio and to video, so it is listed once for each.
    if (flags[5] && flags[4] && !flags[0])
        QCOMPARE(gApp.SelectedExtList.count("M4B"), 2);
}

void TestScanCategories::unknownProductChangesNothing()
{
    gApp.Product = 0;
    gApp.RecoverCategoryChoice = {1, 1, 1, 1, 1, 1};
    gApp.ScanCategoryFlags = {0, 1, 0, 1, 0, 1, 0, 0};
    gApp.ResetScanCategoryFlags();
    QCOMPARE(gApp.ScanCategoryFlags, (std::array<quint8, 8>{0, 1, 0, 1, 0, 1, 0, 0}));
}

void TestScanCategories::extensionFilter_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<int>("includeResult");
    QTest::addColumn<int>("excludeResult");

    const QString longName = QString(251, QLatin1Char('a')) + QStringLiteral(".docx");
    QTest::newRow("no filter") << "a.pdf" << false << QList<QByteArray>{} << 1 << 1;
    QTest::newRow("empty filter") << "a.pdf" << true << QList<QByteArray>{} << 0 << 1;
    QTest::newRow("last dot counts, case ignored")
        << "report.final.DOCX" << true << QList<QByteArray>{"docx"} << 1 << 0;
    QTest::newRow("pattern entry") << "a.TXT" << true << QList<QByteArray>{"pdf", "*.txt"} << 1 << 0;
    QTest::newRow("not listed") << "a.txt" << true << QList<QByteArray>{"doc", "pdf"} << 0 << 1;
    QTest::newRow("no dots: whole names") << "README" << true << QList<QByteArray>{"readme"} << 1 << 0;
    QTest::newRow("name without dot vs extension") << "pdf" << true << QList<QByteArray>{"x.pdf"} << 1 << 0;
    QTest::newRow("name cut at 255 characters") << longName << true << QList<QByteArray>{"doc"} << 1 << 0;
    QTest::newRow("name ends at NUL") << QStringLiteral("a.pdf") + QChar(0) + QStringLiteral(".doc")
                                      << true << QList<QByteArray>{"doc"} << 0 << 1;
}

void TestScanCategories::extensionFilter()
{
    QFETCH(QString, fileName);
    QFETCH(bool, hasList);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(int, includeResult);
    QFETCH(int, excludeResult);

    std::u16string name(reinterpret_cast<const char16_t *>(fileName.utf16()), fileName.size());
    const QList<QByteArray> *list = hasList ? &entries : nullptr;
    QCOMPARE(GlobalApp::IsExtensionInList(name.c_str(), list, 0), includeResult);
    QCOMPARE(GlobalApp::IsExtensionInList(name.c_str(), list, 1), excludeResult);
}

QTEST_GUILESS_MAIN(TestScanCategories)
#include "tst_scan_categories.moc"
