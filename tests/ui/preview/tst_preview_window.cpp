// The result page's preview window: built hidden with its page and gone with
// it, only the picture label in its preview area, close refused while a
// preview is read, Recover that always reaches the page, the title fitted in
// the normal and maximised window, the help links' sizes by language and
// after a language change, the centring, the help addresses, dragging, and
// a picture of the placeholder states in every theme.
#include "../kit/KitTestSupport.h"

#include "FakeDesktop.h"
#include "ManualPages.h"
#include "platform/LinkOpener.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/player/Player.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QFrame>
#include <QMovie>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QTreeWidget>

#include <memory>

namespace {

int TitleRoom(int windowWidth, float scale)
{
    return windowWidth - 2 * (ScaledBy(6, scale) + ScaledBy(90, scale));
}

QStringList VisiblePreviewWidgets(QPreviewWindow *window)
{
    QStringList shown;
    for (QWidget *child : window->m_pPreviewFrame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            shown << child->objectName();
    }
    return shown;
}

void SaveShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    // The layouts settle in the event loop, as they do before a user sees
    // the window.
    QCoreApplication::processEvents();
    if (!folder.isEmpty() && QDir().mkpath(folder))
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A left press at `at` of `widget`, then a move by `by` with the button
// held, sent where the pointer is as the window system would.
void DragFrom(QWidget *widget, const QPoint &at, const QPoint &by)
{
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, at + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    // Released far outside, so that a pressed button is not clicked.
    const QPoint away(-5000, -5000);
    QMouseEvent release(QEvent::MouseButtonRelease, away, widget->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrepareKitEnvironment(); }
    void cleanupTestCase() { FinishKitEnvironment(); }
    void init()
    {
        ResetKitState();
        gApp.PreviewExtractBusy = 0;
    }
    void cleanup() { gApp.PreviewExtractBusy = 0; }

    // The page builds its window hidden, without parent and with its own
    // frameless flags; only the picture label can show in the preview
    // area, no link shows, and the window goes with the page. The
    // placeholder states are kept as pictures per theme.
    void builtWithThePage_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("Light") << int(ThemeLight);
        QTest::newRow("Dark") << int(ThemeDark);
        QTest::newRow("Vibrant") << int(ThemeVibrant);
    }
    void builtWithThePage()
    {
        QFETCH(int, theme);
        gApp.Theme = quint8(theme);
        auto page = std::make_unique<ScanResultPageWdgt>();
        QPointer<QPreviewWindow> window = page->PreviewWindow();
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        QVERIFY(!window->parentWidget());
        // A dialog, so that a window manager keeps it with the main window.
        QCOMPARE(window->windowType(), Qt::Dialog);
        QCOMPARE(window->windowTitle(), QStringLiteral("Salvorix - Preview"));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint) && flags.testFlag(Qt::NoDropShadowWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(window->size(), QSize(650, 400));

        window->show();
        QCOMPARE(VisiblePreviewWidgets(window), QStringList{"PreviewLabel"});
        QVERIFY(!window->m_pFormatsLink->isVisible() && !window->m_pKnowMoreLink->isVisible());
        window->hide();

        const QString themeName = QString::fromLatin1(QTest::currentDataTag());
        page->Previewer().ShowFilePreview(1, kAttrFile, 1, QStringLiteral("notes.xyz"));
        QVERIFY(window->isVisible());
        QCOMPARE(VisiblePreviewWidgets(window), QStringList{"PreviewLabel"});
        // No media preview yet: no player (its back end is slow to load).
        QVERIFY(!window->m_pPlayer);
        // Built once, hidden, in the preview area right below the label.
        Player *player = window->EnsurePlayer();
        QVERIFY(player);
        QCOMPARE(window->EnsurePlayer(), player);
        QCOMPARE(player->parentWidget(), window->m_pPreviewFrame);
        QCOMPARE(window->m_pPreviewFrame->layout()->indexOf(player),
                 window->m_pPreviewFrame->layout()->indexOf(window->m_pPreviewLabel) + 1);
        QVERIFY(!player->isVisible());
        QCOMPARE(VisiblePreviewWidgets(window), QStringList{"PreviewLabel"});

        // Every picture the window and its player name is drawn for this theme.
        QVERIFY(window->m_pLoadingMovie->isValid());
        QStringList missing;
        const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            for (auto it = url.globalMatch(widget->styleSheet()); it.hasNext();) {
                const QString picture = it.next().captured(1);
                if (!QFile::exists(picture))
                    missing << picture;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));

        SaveShot(window, QStringLiteral("not_supported_") + themeName);
        page->Previewer().ShowNoPreview();
        SaveShot(window, QStringLiteral("no_preview_") + themeName);

        page.reset();
        QVERIFY(window.isNull());
    }

    // While a preview is read the close button and close requests leave
    // the window (and its player) open; afterwards the same press hides
    // it and the player.
    void closeRefusedWhileBusy()
    {
        auto page = std::make_unique<ScanResultPageWdgt>();
        QPreviewWindow *window = page->PreviewWindow();
        window->show();
        window->EnsurePlayer()->show();
        gApp.PreviewExtractBusy = 1;
        QTest::mouseClick(window->m_pCloseButton, Qt::LeftButton);
        QVERIFY(window->isVisible());
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QVERIFY(window->m_pPlayer->isVisible());
        gApp.PreviewExtractBusy = 0;
        QTest::mouseClick(window->m_pCloseButton, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(window->m_pPlayer->isHidden());
        QCOMPARE(window->m_pPlayer->mediaPlayer()->state(), QMediaPlayer::StoppedState);
    }

    // Recover closes the window when it may and always hands the page the
    // recovery of its selected item; without a page it only closes.
    void recoverReachesThePage_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("withPage");
        QTest::newRow("idle") << false << true;
        QTest::newRow("busy: stays open, still recovers") << true << true;
        QTest::newRow("no page") << false << false;
    }
    void recoverReachesThePage()
    {
        QFETCH(bool, busy);
        QFETCH(bool, withPage);
        auto page = std::make_unique<ScanResultPageWdgt>();
        QPreviewWindow *window = page->PreviewWindow();
        window->show();
        page->RecoverOrigin = 0;
        if (!withPage)
            gApp.ScanResultPageSelf = nullptr;
        gApp.PreviewExtractBusy = busy ? 1 : 0;
        QTest::mouseClick(window->m_pRecoverButton, Qt::LeftButton);
        gApp.ScanResultPageSelf = page.get();
        QCOMPARE(window->isVisible(), busy);
        // The preview window's road of the recover command.
        QCOMPARE(page->RecoverOrigin, quint8(withPage ? 1 : 0));
    }

    // A long title is elided in the middle to the label, which is 650 less
    // the button margins wide, or the window's width when maximised; the
    // stored title is fitted again on every resize.
    void titleFitted_data()
    {
        QTest::addColumn<float>("scale");
        QTest::newRow("1.0") << 1.0f;
        QTest::newRow("1.25") << 1.25f;
    }
    void titleFitted()
    {
        QFETCH(float, scale);
        UseLanguageAndScale(LanguageEN, scale);
        QPreviewWindow window;
        window.show();
        QLabel *label = window.m_pTitleTextLabel;
        const int normalWidth = TitleRoom(ScaledBy(650, scale), scale);
        QCOMPARE(label->width(), normalWidth);

        const QString title = QStringLiteral("Holiday-2019-") + QString(150, QLatin1Char('x')) + QStringLiteral("-end.jpg");
        window.SetTitleText(title);
        window.FitTitleText(title);
        const QFontMetrics metrics(label->font());
        const QString normalText = label->text();
        QVERIFY(normalText != title);
        QVERIFY(normalText.startsWith(QLatin1String("Holiday")) && normalText.endsWith(QLatin1String("end.jpg")));
        QVERIFY(normalText.contains(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(normalText) <= normalWidth);

        window.OnMaximized();
        QTRY_COMPARE(window.size(), window.screen()->availableGeometry().size());
        QVERIFY(window.isMaximized());
        // The offscreen screen is 800 wide: wider than the window at 1.0,
        // narrower at 1.25.
        QCOMPARE(label->width(), TitleRoom(window.width(), scale));
        QVERIFY(label->width() != normalWidth);
        QCOMPARE(label->text(), metrics.elidedText(title, Qt::ElideMiddle, label->width()));
        QVERIFY(label->text() != normalText);

        window.OnMaximized();
        QTRY_COMPARE(window.width(), ScaledBy(650, scale));
        QVERIFY(!window.isMaximized());
        QCOMPARE(label->width(), normalWidth);
        QCOMPARE(label->text(), normalText);

        window.FitTitleText(QStringLiteral("a.jpg"));
        QCOMPARE(label->text(), QStringLiteral("a.jpg"));
    }

    // The links' sizes by the first language flag set, times the scale.
    void linkSizes_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("formats");
        QTest::addColumn<int>("knowMore");
        QTest::newRow("EN") << int(LanguageEN) << 1.0f << 172 << 75;
        QTest::newRow("DE") << int(LanguageDE) << 1.0f << 175 << 100;
        QTest::newRow("FR") << int(LanguageFR) << 1.0f << 190 << 100;
        QTest::newRow("IT") << int(LanguageIT) << 1.0f << 170 << 120;
        QTest::newRow("ES") << int(LanguageES) << 1.0f << 200 << 100;
        QTest::newRow("CN") << int(LanguageCN) << 1.0f << 150 << 75;
        QTest::newRow("KO") << int(LanguageKO) << 1.0f << 150 << 95;
        QTest::newRow("JA") << int(LanguageJA) << 1.0f << 150 << 75;
        QTest::newRow("DU") << int(LanguageDU) << 1.0f << 365 << 95;
        QTest::newRow("BR") << int(LanguageBR) << 1.0f << 290 << 90;
        QTest::newRow("HI") << int(LanguageHI) << 1.0f << 280 << 90;
        QTest::newRow("DU at 1.25") << int(LanguageDU) << 1.25f << 365 << 95;
    }
    void linkSizes()
    {
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(int, formats);
        QFETCH(int, knowMore);
        UseLanguageAndScale(language, scale);
        QPreviewWindow window;
        QCOMPARE(window.m_pFormatsLink->size(), QSize(ScaledBy(formats, scale), ScaledBy(24, scale)));
        QCOMPARE(window.m_pKnowMoreLink->size(), QSize(ScaledBy(knowMore, scale), ScaledBy(24, scale)));
        QCOMPARE(window.m_pFormatsLink->toolTip(), window.m_pFormatsLink->text());
    }

    // A language change translates the links and keeps the sizes of the
    // language the window was built in.
    void linksAfterLanguageChange()
    {
        UseLanguageAndScale(LanguageDE, 1.0f);
        QPreviewWindow window;
        QCOMPARE(window.m_pFormatsLink->text(), QStringLiteral("List of files you can preview"));
        SetLanguageFlags(LanguageDU);
        QTranslator german;
        QVERIFY(german.load(qEnvironmentVariable("SX_PREVIEW_TRANSLATION")));
        QCoreApplication::installTranslator(&german);
        // The change reaches the window as a posted event.
        QTRY_COMPARE(window.m_pFormatsLink->text(), QStringLiteral("Liste der Dateien mit Vorschau"));
        QCOMPARE(window.m_pKnowMoreLink->text(), QStringLiteral("Mehr erfahren"));
        QCOMPARE(window.m_pKnowMoreLink->toolTip(), QStringLiteral("Mehr erfahren"));
        QCOMPARE(window.m_pFormatsLink->size(), QSize(175, 24));
        QCOMPARE(window.m_pKnowMoreLink->size(), QSize(100, 24));
        QCoreApplication::removeTranslator(&german);
    }

    // 650 x 400 (scaled), centred with each half truncated toward zero.
    void centred_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("even") << 1.0f << QRect(0, 0, 1050, 690) << QRect(200, 145, 650, 400);
        QTest::newRow("odd") << 1.0f << QRect(3, 5, 1051, 691) << QRect(203, 150, 650, 400);
        QTest::newRow("smaller, odd: toward zero") << 1.0f << QRect(0, 0, 101, 99) << QRect(-274, -150, 650, 400);
        QTest::newRow("left of the primary screen")
            << 1.0f << QRect(-1366, -20, 1366, 768) << QRect(-1008, 164, 650, 400);
        QTest::newRow("1.25") << 1.25f << QRect(0, 0, 1313, 863) << QRect(250, 181, 812, 500);
    }
    void centred()
    {
        QFETCH(float, scale);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        UseLanguageAndScale(LanguageEN, scale);
        QPreviewWindow window;
        window.resize(300, 200);
        CentrePreviewWindow(&window, area);
        QCOMPARE(window.geometry(), expected);
    }

    // Both links open the one page of the product and the language active
    // at the click.
    void helpPage_data()
    {
        QTest::addColumn<quint8>("product");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("page");
        const quint8 data = ProductDataRecovery;
        const quint8 photo = ProductPhotoRecovery;
        QTest::newRow("EN") << data << int(LanguageEN) << "salvorix/en";
        QTest::newRow("DE") << data << int(LanguageDE) << "salvorix/de";
        QTest::newRow("JA is jp") << data << int(LanguageJA) << "salvorix/jp";
        QTest::newRow("DU is nl") << data << int(LanguageDU) << "salvorix/nl";
        QTest::newRow("BR is pt") << data << int(LanguageBR) << "salvorix/pt";
        QTest::newRow("CN") << data << int(LanguageCN) << "salvorix/cn";
        QTest::newRow("photo edition, HI") << photo << int(LanguageHI) << "lumarine/hi";
        QTest::newRow("photo edition, EN") << photo << int(LanguageEN) << "lumarine/en";
    }
    void helpPage()
    {
        QFETCH(quint8, product);
        QFETCH(int, language);
        QFETCH(QString, page);
        fakes::RecordingLinkOpener links;
        platform::ScopedLinks scoped(&links);
        gApp.Product = product;
        QPreviewWindow window;
        // The language of the click, not of the build.
        SetLanguageFlags(language);
        window.m_pFormatsLink->click();
        window.m_pKnowMoreLink->click();
        const QUrl expected(qEnvironmentVariable("SX_PREVIEW_HELP_PREFIX") + page
                            + QStringLiteral("-supported-file-formats-for-previewing.html"));
        QCOMPARE(links.opened, (QList<QUrl>{expected, expected}));
        // A desktop without a browser changes nothing.
        links.accepts = false;
        window.m_pFormatsLink->click();
        QCOMPARE(links.opened.size(), 3);

        // The installed manual's section comes before the help site.
        links.accepts = true;
        fakes::FakePlatformPaths manualPaths = fakes::ManualPaths();
        platform::ScopedPaths pathScope(&manualPaths);
        window.m_pKnowMoreLink->click();
        QCOMPARE(links.opened.size(), 4);
        QCOMPARE(links.opened.last().fragment(), QStringLiteral("previewable-files"));
        QVERIFY2(fakes::IsManualSection(links.opened.last(), page.section(QLatin1Char('/'), 0, 0)),
                 qPrintable(links.opened.last().toString()));
    }

    // The window follows a drag from its title bar and its bottom bar (a
    // maximised one too); a press on a button stays the button's.
    void drag_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("moves");
        QTest::newRow("title bar") << "title" << false << true;
        QTest::newRow("title text") << "title text" << false << true;
        QTest::newRow("bottom bar") << "bottom" << false << true;
        QTest::newRow("maximised, title bar") << "title" << true << true;
        QTest::newRow("close button") << "close" << false << false;
        QTest::newRow("Recover") << "recover" << false << false;
    }
    void drag()
    {
        QFETCH(QString, from);
        QFETCH(bool, maximised);
        QFETCH(bool, moves);
        auto page = std::make_unique<ScanResultPageWdgt>();
        QPreviewWindow *window = page->PreviewWindow();
        window->move(100, 80);
        window->show();
        if (maximised) {
            window->OnMaximized();
            QTRY_COMPARE(window->size(), window->screen()->availableGeometry().size());
        }
        QWidget *target = nullptr;
        QPoint at;
        if (from == QLatin1String("title")) {
            target = window->m_pTitleLabel;
            at = QPoint(20, 10);
        } else if (from == QLatin1String("title text")) {
            target = window->m_pTitleTextLabel;
            at = target->rect().center();
        } else if (from == QLatin1String("bottom")) {
            target = window->m_pBackgroundFrame;
            at = QPoint(15, target->height() - 20);
            QVERIFY(!target->childAt(at));
        } else {
            target = from == QLatin1String("close") ? static_cast<QWidget *>(window->m_pCloseButton)
                                                    : window->m_pRecoverButton;
            at = target->rect().center();
        }
        const QPoint before = window->pos();
        DragFrom(target, at, QPoint(40, 30));
        QCOMPARE(window->pos(), moves ? before + QPoint(40, 30) : before);
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_preview_window.moc"
