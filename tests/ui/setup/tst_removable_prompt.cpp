// The photo product's removable-media prompt on the Recover From page with
// hand-built drive lists: when it is offered (slide-in, end of a refresh),
// what it selects and shows, what each answer does, its geometry by
// language and its looks in the three themes.
#include "RecoverFromFixture.h"

#include "ui/kit/KitButtons.h"
#include "ui/setup/QRemovableZozozudi.h"

#include <QPointer>
#include <QTextDocument>
#include <QTimer>

namespace {

TestVolume Card(const QString &label = QStringLiteral("USB DISK"))
{
    TestVolume card;
    card.id = 300;
    card.root = QStringLiteral("/media/card");
    card.label = label;
    card.type = QStringLiteral("REMOVABLE");
    card.fileSysKind = FileSysFat;
    return card;
}

Drive *AddCard(const TestVolume &card)
{
    Drive *drive = AddVolume(card);
    drive->Volume()->SetFsName(QStringLiteral("FAT32"));
    return drive;
}

TestVolume Fixed(quint16 id)
{
    TestVolume fixed;
    fixed.id = id;
    fixed.root = QStringLiteral("/mnt/fixed%1").arg(id);
    return fixed;
}

// What one offer showed and how it was answered.
struct Offer
{
    int shown = 0;
    QString description;  // the drive label's text as plain text
    QString mediaType;
    Drive *selectedWhileShown = nullptr;
};

// Answers the next prompt with the button `button`, noting what it showed.
// The poll is returned so that a test that expects no prompt can end it.
QTimer *AnswerPrompt(const QString &button, Offer &offer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, &offer]() {
        auto *prompt = qobject_cast<QRemovableZozozudi *>(QApplication::activeModalWidget());
        if (!prompt || !prompt->isVisible())
            return;
        timer->stop();
        ++offer.shown;
        QTextDocument document;
        document.setHtml(prompt->DriveNameLabel->text());
        offer.description = document.toPlainText();
        offer.mediaType = prompt->label_3->text();
        offer.selectedWhileShown = gApp.SelectedDrive;
        if (auto *answer = prompt->findChild<QAbstractButton *>(button))
            answer->click();
    });
    timer->start();
    return timer;
}

// Counts how often a widget is hidden: the page's own scan start hides it
// first.
class HideCounter : public QObject
{
public:
    int hides = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

} // namespace

class TestRemovablePrompt : public QObject, private RecoverFromFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { StartFixture(); }
    void cleanupTestCase() { EndFixture(); }
    void init();
    void cleanup();
    void offeredForOneCard_data();
    void offeredForOneCard();
    void scanNowStartsTheScan();
    void viewAllDrivesAndClose_data();
    void viewAllDrivesAndClose();
    void notOffered_data();
    void notOffered();
    void unknownFileSystemBecomesFat();
    void labelShownLiterally();
    void geometryByLanguage_data();
    void geometryByLanguage();
    void pictures();

private:
    // An answered prompt: the slide-in offers nothing, the end of a refresh
    // offers it again.
    void OfferedOnlyAfterRefresh(RecoverFromWdgt *page)
    {
        Offer again;
        m_polls << AnswerPrompt(QStringLiteral("m_pViewAllDrivesButton"), again);
        page->OnPageSlideFinished();
        QTest::qWait(50);
        QCOMPARE(again.shown, 0);
        page->OnDriveRefreshingEnd();
        QCOMPARE(again.shown, 1);
    }

    QList<QPointer<QTimer>> m_polls;
};

void TestRemovablePrompt::init()
{
    ClearTestDrives();
    gApp.SelectedDrive = nullptr;
    gApp.RemovablePromptHandled = 0;
    SetLanguageFlags(LanguageEN);
}

void TestRemovablePrompt::cleanup()
{
    for (const QPointer<QTimer> &poll : qAsConst(m_polls))
        delete poll.data();
    m_polls.clear();
    gApp.SelectedDrive = nullptr;
    ClearTestDrives();
}

void TestRemovablePrompt::offeredForOneCard_data()
{
    QTest::addColumn<bool>("afterRefresh");
    QTest::newRow("after the slide-in") << false;
    QTest::newRow("after a refresh") << true;
}

// One card and two fixed volumes: the prompt names the card, which is the
// source while it is shown.
void TestRemovablePrompt::offeredForOneCard()
{
    QFETCH(bool, afterRefresh);
    AddVolume(Fixed(257));
    Drive *card = AddCard(Card());
    AddVolume(Fixed(258));
    auto page = Page(ProductPhotoRecovery);
    Offer offer;
    m_polls << AnswerPrompt(QStringLiteral("m_pViewAllDrivesButton"), offer);
    if (afterRefresh) {
        gApp.RemovablePromptHandled = 1;
        page->OnDriveRefreshingEnd();
    } else {
        page->OnPageSlideFinished();
    }
    QCOMPARE(offer.shown, 1);
    QCOMPARE(offer.selectedWhileShown, card);
    QCOMPARE(offer.description, QStringLiteral("USB DISK\n1.00 GB, FAT32"));
    QCOMPARE(offer.mediaType, QStringLiteral("Media Type : Removable"));
    QCOMPARE(gApp.RemovablePromptHandled, 1u);
}

void TestRemovablePrompt::scanNowStartsTheScan()
{
    AddVolume(Fixed(257));
    Drive *card = AddCard(Card());
    auto page = Page(ProductPhotoRecovery);
    HideCounter counter;
    page->installEventFilter(&counter);
    Offer offer;
    m_polls << AnswerPrompt(QStringLiteral("m_pStartScanButton"), offer);
    page->OnPageSlideFinished();
    QCOMPARE(offer.shown, 1);
    // No tile was clicked: the card is the source and the page's own scan
    // start ran (it hides the page first).
    QCOMPARE(gApp.SelectedDrive, card);
    QCOMPARE(counter.hides, 1);
    QCOMPARE(gApp.RemovablePromptHandled, 1u);
    // Answered: the next slide-in offers nothing until a refresh ends.
    OfferedOnlyAfterRefresh(page.get());
}

void TestRemovablePrompt::viewAllDrivesAndClose_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("View all drive list") << "m_pViewAllDrivesButton";
    QTest::newRow("close button") << "m_pCloseButton";
}

// Both leave nothing selected and the prompt answered until a refresh.
void TestRemovablePrompt::viewAllDrivesAndClose()
{
    QFETCH(QString, button);
    AddCard(Card());
    auto page = Page(ProductPhotoRecovery);
    Offer offer;
    m_polls << AnswerPrompt(button, offer);
    page->OnPageSlideFinished();
    QCOMPARE(offer.shown, 1);
    QVERIFY(offer.selectedWhileShown);
    QCOMPARE(gApp.SelectedDrive, nullptr);
    QCOMPARE(gApp.RemovablePromptHandled, 1u);
    // Leaving the page and coming back offers nothing.
    page->hide();
    page->show();
    OfferedOnlyAfterRefresh(page.get());
}

void TestRemovablePrompt::notOffered_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("cards");
    QTest::newRow("photo, two cards") << int(ProductPhotoRecovery) << 2;
    QTest::newRow("photo, no card") << int(ProductPhotoRecovery) << 0;
    QTest::newRow("data, one card") << int(ProductDataRecovery) << 1;
}

void TestRemovablePrompt::notOffered()
{
    QFETCH(int, product);
    QFETCH(int, cards);
    AddVolume(Fixed(257));
    for (int i = 0; i < cards; ++i) {
        TestVolume card = Card();
        card.id = quint16(300 + i);
        AddCard(card);
    }
    auto page = Page(quint8(product));
    Offer offer;
    m_polls << AnswerPrompt(QStringLiteral("m_pViewAllDrivesButton"), offer);
    page->OnPageSlideFinished();
    page->OnDriveRefreshingEnd();
    QTest::qWait(50);
    QCOMPARE(offer.shown, 0);
    QCOMPARE(gApp.SelectedDrive, nullptr);
}

void TestRemovablePrompt::unknownFileSystemBecomesFat()
{
    TestVolume unknown = Card();
    unknown.fileSysKind = FileSysNone;
    Drive *card = AddCard(unknown);
    auto page = Page(ProductPhotoRecovery);
    Offer offer;
    m_polls << AnswerPrompt(QStringLiteral("m_pViewAllDrivesButton"), offer);
    page->OnPageSlideFinished();
    QCOMPARE(offer.shown, 1);
    QCOMPARE(int(card->Volume()->FileSysKind), int(FileSysFat));
}

// The label comes from the medium: markup in it is shown as text.
void TestRemovablePrompt::labelShownLiterally()
{
    AddCard(Card(QStringLiteral("<b>X</b>&amp;")));
    auto page = Page(ProductPhotoRecovery);
    Offer offer;
    m_polls << AnswerPrompt(QStringLiteral("m_pViewAllDrivesButton"), offer);
    page->OnPageSlideFinished();
    QCOMPARE(offer.shown, 1);
    QVERIFY2(offer.description.startsWith(QStringLiteral("<b>X</b>&amp;\n")), qPrintable(offer.description));
}

void TestRemovablePrompt::geometryByLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QRect>("scanNow");
    QTest::addColumn<int>("linkWidth");
    QTest::newRow("EN") << int(LanguageEN) << QRect(430, 290, 131, 28) << 114;
    QTest::newRow("FR") << int(LanguageFR) << QRect(426, 290, 135, 28) << 185;
    QTest::newRow("IT") << int(LanguageIT) << QRect(430, 290, 131, 28) << 220;
    QTest::newRow("KO") << int(LanguageKO) << QRect(430, 290, 131, 28) << 150;
    QTest::newRow("HI") << int(LanguageHI) << QRect(430, 290, 131, 28) << 140;
}

void TestRemovablePrompt::geometryByLanguage()
{
    QFETCH(int, language);
    QFETCH(QRect, scanNow);
    QFETCH(int, linkWidth);
    SetLanguageFlags(language);
    QRemovableZozozudi prompt(2);
    QCOMPARE(prompt.size(), QSize(581, 342));
    QCOMPARE(prompt.m_pStartScanButton->geometry(), scanNow);
    QCOMPARE(prompt.m_pViewAllDrivesButton->geometry(), QRect(30, 294, linkWidth, 25));
    QVERIFY(prompt.m_pViewAllDrivesButton->isDefault());
    // The close button sits 6 pixels from the right edge of the strip.
    prompt.show();
    const QPoint closeRight = prompt.m_pCloseButton->mapTo(&prompt, QPoint(prompt.m_pCloseButton->width(), 0));
    QCOMPARE(closeRight.x(), 581 - 6);
}

void TestRemovablePrompt::pictures()
{
    const struct
    {
        quint8 theme;
        const char *name;
        const char *link;
    } themes[] = {{ThemeVibrant, "vibrant", "#00D7FF"}, {ThemeDark, "dark", "#67C2FF"}, {ThemeLight, "light", "#026FF3"}};
    for (const auto &theme : themes) {
        gApp.Theme = theme.theme;
        QRemovableZozozudi prompt(2);
        prompt.DriveNameLabel->setText(QStringLiteral("USB DISK"));
        prompt.show();
        QVERIFY(prompt.m_pViewAllDrivesButton->styleSheet().contains(QLatin1String(theme.link)));
        QVERIFY(!prompt.PixmapLabel->pixmap(Qt::ReturnByValue).isNull());
        KeepPicture(prompt.grab().toImage(), QStringLiteral("removable_prompt_%1").arg(QLatin1String(theme.name)));
    }
    gApp.Theme = ThemeDark;
}

QTEST_MAIN(TestRemovablePrompt)
#include "tst_removable_prompt.moc"
