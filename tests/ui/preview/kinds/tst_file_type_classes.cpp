// The preview's file families: which names each of the eight name tests
// takes (the text after the last '.', whole, any case), and the bare
// extension test.
#include "ui/preview/kinds/FileTypeClasses.h"

#include <QtTest>

// Each slot ending in _data builds a table, and Qt Test runs the slot of the same name without
// that ending once for each row. One table runs a file name through eight predicates and joins the
// letters of those that accept it into a string, so a single comparison shows both missing and
// unwanted matches. The other table hands a bare extension to the picture test alone. The slots
// share no state, so a row can be added or moved without touching the others.
class TestFileTypeClasses : public QObject
{
    Q_OBJECT

private slots:
    // `families` lists the letters of the tests that take the name:
    // A audio, V video, D document, I still image, J JPEG/TIFF, C the
    // previewer's camera raw, E the extractors' raw set, P picture.
    void families_data()
    {
        // The letters of a row must stand in the order of the array in families(), because the
        // joined string is compared as a whole: "PC" would fail where "CP" passes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("families");
        QTest::newRow("last dot counts") << "report.final.DOCX"
                                         << "D";
        QTest::newRow("audio and video") << "Clip.mpe"
                                         << "AV";
        QTest::newRow("DAT is video") << "VIDEO01.DAT"
                                      << "V";
        QTest::newRow("no dot") << "README"
                                << "";
        QTest::newRow("dot at the end") << "archive."
                                        << "";
        QTest::newRow("mixed case") << "photo.Jpeg"
                                    << "IJP";
        // The picture test is no sum of the raw tests: CR3 passes C and E but not P. The "CR3" row
        // of bareExtension_data() expects the same refusal from the bare extension.
        QTest::newRow("CR3 in no picture set") << "IMG_0001.CR3"
                                               << "CE";
        QTest::newRow("K25 not for the extractors") << "scan.k25"
                                                    << "CP";
        QTest::newRow("IIQ a still image") << "shot.iiq"
                                           << "IEP";
        QTest::newRow("DCR") << "pic.dcr"
                             << "CP";
        QTest::newRow("BAY") << "img.bay"
                             << "IJP";
        QTest::newRow("NEF") << "DSC_0001.NEF"
                             << "CEP";
        QTest::newRow("one letter") << "notes.c"
                                    << "D";
        QTest::newRow("header") << "defs.h"
                                << "D";
        QTest::newRow("cpp") << "x.cpp"
                             << "D";
        QTest::newRow("hpp") << "x.hpp"
                             << "";
        QTest::newRow("no prefix match") << "a.jpgx"
                                         << "";
        QTest::newRow("no partial match") << "a.jp"
                                          << "";
        QTest::newRow("nothing trimmed") << "a.jpg "
                                         << "";
        // The last dot is in the folder name here, so the text tested is "old/file", which matches
        // no family.
        QTest::newRow("dot in a folder") << "dir.old/file"
                                         << "";
        QTest::newRow("path") << "/tmp/x.y/42Scanned.tif"
                              << "IJP";
    }
    void families()
    {
        QFETCH(QString, name);
        QFETCH(QString, families);
        const QString before = name;
        QString taken;
        // One signature for all eight predicates lets them sit in a table. "Clip.mpe" passes the
        // first two entries and gives "AV".
        const std::pair<char, bool (*)(QString)> tests[] = {
            {'A', IsAudioFileExtension},     {'V', IsVideoFileExtension},      {'D', IsDocumentFileExtension},
            {'I', IsImageFileExtension},     {'J', IsJpegOrTiffFileExtension}, {'C', IsCameraRawFileExtension},
            {'E', IsEmbeddedJpegRawExtension}, {'P', IsPictureFileExtension},
        };
        for (const auto &test : tests) {
            if (test.second(name))
                taken += QLatin1Char(test.first);
        }
        QCOMPARE(taken, families);
        QCOMPARE(name, before);
    }

    void bareExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("picture");
        // The extension is expected without its dot and is not searched for one, so ".jpg" and
        // "a.jpg" are both refused while "jpg" passes.
        QTest::newRow("jpg") << "jpg" << true;
        QTest::newRow("with its dot") << ".jpg" << false;
        QTest::newRow("upper case raw") << "NEF" << true;
        QTest::newRow("CR3") << "cr3" << false;
        QTest::newRow("a whole name") << "a.jpg" << false;
        QTest::newRow("empty") << "" << false;
    }
    void bareExtension()
    {
        QFETCH(QString, extension);
        QFETCH(bool, picture);
        QCOMPARE(IsPictureExtension(extension), picture);
    }
};

QTEST_GUILESS_MAIN(TestFileTypeClasses)
#include "tst_file_type_classes.moc"
