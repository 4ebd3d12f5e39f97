// The picture set: every picture the sources name (whole names listed by
// the build, bare file names in each theme folder), the option pictures of
// every theme in both looks, and every picture the main window's and option
// menu's style sheets point at in the three themes exists and decodes; the
// animations have several frames; "img_.png" is absent; and no picture the
// build draws is kept in the repository.
#include "MainTestSupport.h"

#include "TestPaths.h"
#include "ui/main/CustomZozozudiOptionWidget.h"

#include <QDirIterator>
#include <QImage>
#include <QFile>
#include <QMovie>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

const char *const kThemeFolders[] = {"Light", "Dark", "Rainbow"};

// The lines of the build's list of picture names in the sources.
QStringList SourceNames()
{
    QFile file(qEnvironmentVariable("SX_PICTURE_LITERALS"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed());
    }
    return names;
}

// Every url(...) of the style sheets of `root` and its children.
QSet<QString> SheetPictures(const QWidget *root)
{
    static const QRegularExpression url(QStringLiteral("url\\((:/images/[^)]+)\\)"));
    QSet<QString> found;
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        auto it = url.globalMatch(widget->styleSheet());
        while (it.hasNext())
            found.insert(it.next().captured(1));
    }
    return found;
}

void VerifyPicture(const QString &path)
{
    if (path.endsWith(QLatin1String(".gif"))) {
        QMovie movie(path);
        QVERIFY2(movie.isValid(), qPrintable(path));
        QVERIFY2(movie.frameCount() > 1, qPrintable(path));
    } else {
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

} // namespace

class TestPictureSet : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void namedInSources();
    void optionPictures();
    void sheetsOfTheWindow_data();
    void sheetsOfTheWindow();
    void frameOfTheEntriesAbsent();
    void secondaryButtonFace_data();
    void secondaryButtonFace();
    void nothingDrawnIsCommitted();
};

void TestPictureSet::initTestCase()
{
    m_env = new MainWindowEnvironment;
}

void TestPictureSet::cleanupTestCase()
{
    delete m_env;
}

void TestPictureSet::namedInSources()
{
    const QStringList names = SourceNames();
    QVERIFY2(names.size() > 10, "the build's list of picture names is missing");
    int whole = 0;
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String(":/images/"))) {
            ++whole;
            VerifyPicture(name);
        } else {
            // A bare name: the widgets join it to the theme folder.
            for (const char *folder : kThemeFolders)
                VerifyPicture(QStringLiteral(":/images/Res/%1/").arg(QLatin1String(folder)) + name);
        }
    }
    QVERIFY(whole > 0);
    // Composed by the header and combo-box sheets.
    for (const char *folder : kThemeFolders) {
        for (const char *arrow : {"up", "down"})
            VerifyPicture(QStringLiteral(":/images/Res/%1/img_%2_arrow.png").arg(QLatin1String(folder), QLatin1String(arrow)));
    }
    VerifyPicture(QStringLiteral(":/images/Resources/img_InitProgress.gif"));
}

void TestPictureSet::optionPictures()
{
    const char *const resBases[] = {"WhatToRecover", "RecoverFrom", "NonBooting",   "ResumeZozozudi",
                                    "CreateImage",   "ZozozudiFromImage", "OnlineNAS", "VM",
                                    "RAIDZozozudi",  "Settings",    "RawFormats",   "OtherOptions"};
    const char *const forensicBases[] = {"ForensicCreateCase", "ForensicLoadImage", "ForensicSettings",
                                         "HashViewer",         "ExamineCase",       "FileByHash"};
    for (quint8 theme : {quint8(ThemeLight), quint8(ThemeDark), quint8(ThemeVibrant)}) {
        gApp.Theme = theme;
        for (bool selected : {false, true}) {
            for (const char *base : resBases)
                VerifyPicture(OptionPicture("Res", QLatin1String(base), selected));
            for (const char *base : forensicBases)
                VerifyPicture(OptionPicture("Forensic", QLatin1String(base), selected));
        }
    }
    gApp.Theme = ThemeDark;
}

void TestPictureSet::sheetsOfTheWindow_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Light") << int(ThemeLight);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Vibrant") << int(ThemeVibrant);
}

// The toolbar, window-button and entry sheets with all their states.
void TestPictureSet::sheetsOfTheWindow()
{
    QFETCH(int, theme);
    gApp.Theme = quint8(theme);
    MainWindow *window = new MainWindow;
    window->ApplyTheme();
    QSet<QString> pictures = SheetPictures(window) + SheetPictures(window->OptionMenu);
    MainWindowEnvironment::Forget(window);
    gApp.Theme = ThemeDark;
    QVERIFY(pictures.size() > 20);
    for (const QString &path : pictures) {
        if (!path.endsWith(QLatin1String("/img_.png")))
            VerifyPicture(path);
    }
}

// The face under Cancel, Browse..., Close and No carries white text in
// every theme: it is one plain colour (no picture stretched under the
// words) dark enough for white text to read.
void TestPictureSet::secondaryButtonFace_data()
{
    QTest::addColumn<QString>("picture");
    for (const char *folder : kThemeFolders)
        for (const char *name : {"img_BackPage.png", "img_BackPageHover.png"})
            QTest::addRow("%s %s", folder, name) << QStringLiteral(":/images/Res/%1/%2").arg(QLatin1String(folder),
                                                                                              QLatin1String(name));
}

void TestPictureSet::secondaryButtonFace()
{
    QFETCH(QString, picture);
    const QImage face(picture);
    QVERIFY(!face.isNull());
    // The inner area, away from the rounded corners.
    const QRect inner = face.rect().adjusted(face.width() / 8, face.height() / 4, -face.width() / 8,
                                             -face.height() / 4);
    const QColor first = face.pixelColor(inner.topLeft());
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            QVERIFY2(face.pixelColor(x, y) == first, qPrintable(QStringLiteral("not plain at %1,%2").arg(x).arg(y)));
    QCOMPARE(first.alpha(), 255);
    // The contrast of white text on the face, by relative luminance.
    const auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const qreal luminance = 0.2126 * channel(first.redF()) + 0.7152 * channel(first.greenF())
                            + 0.0722 * channel(first.blueF());
    QVERIFY2((1.05 / (luminance + 0.05)) >= 3.5, qPrintable(first.name()));
}

void TestPictureSet::frameOfTheEntriesAbsent()
{
    for (const char *folder : kThemeFolders)
        QVERIFY(!QFile::exists(QStringLiteral(":/images/Res/%1/img_.png").arg(QLatin1String(folder))));
}

void TestPictureSet::nothingDrawnIsCommitted()
{
    QSet<QString> drawn;
    QDirIterator it(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(QLatin1String(":/images/font/")))
            drawn.insert(QFileInfo(path).fileName());
    }
    QVERIFY(drawn.size() > 100);
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), SourceDir(), QStringLiteral("ls-files")});
    if (!git.waitForFinished(30000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        QSKIP("the sources are not a git checkout");
    const QList<QByteArray> tracked = git.readAllStandardOutput().split('\n');
    QVERIFY(tracked.size() > 100);
    for (const QByteArray &file : tracked) {
        const QString name = QFileInfo(QString::fromUtf8(file)).fileName();
        QVERIFY2(!drawn.contains(name), qPrintable(QString::fromUtf8(file)));
    }
}

QTEST_MAIN(TestPictureSet)
#include "tst_picture_set.moc"
