// The main window's help and support links, the hand-over to the bootable
// media creator and closing the program: the addresses handed to the
// desktop (recorded by a fake, and through QDesktopServices' own handler),
// the support-ticket record, the busy flags and pages that stop a close,
// and the in-lab offer with its setting.
#include "MainTestSupport.h"
#include "FakeDesktop.h"
#include "ModalAnswer.h"
#include "FakePlatform.h"
#include "ManualPages.h"

#include "core/CompanionLaunch.h"
#include "core/LanguageValues.h"
#include "core/SupportTicket.h"
#include "ui/kit/KitButtons.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "lab/LabConsultDlg.h"
#include "lab/LabServiceDlg.h"
#include "ui/main/PE_HelpDialog.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCheckBox>
#include <QMenu>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrlQuery>

// Records which page was asked to confirm the close.
class RecordingWindow : public MainWindow
{
public:
    // Page ids in the order they were asked. Tests compare the whole list, so a page asked twice,
    // or a second page asked after the first, fails as well.
    QList<int> confirmed;

protected:
    // Does not call the base class, so the page's own confirmation does not run and a test sees
    // just which page the close was handed to.
    void ConfirmPageClose(int pageId) override { confirmed << pageId; }
};

// Catches what QDesktopServices hands out for a scheme.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot taking one QUrl: QDesktopServices finds it by the name "record" that is
    // passed to setUrlHandler.
    void record(const QUrl &url) { urls << url; }
};

// The environment and the scoped fakes last for the whole run, while each test builds its own
// window. State that outlives a window, such as the gApp flags, the settings stores and the
// recorded links, is put back in cleanup(), which Qt Test runs after every data row, including a
// failed one.
class TestHelpSupport : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase() and deleted in cleanupTestCase(), after both scoped fakes are
    // gone.
    MainWindowEnvironment *m_env = nullptr;
    fakes::FakeSystemInfo m_system;
    fakes::RecordingLinkOpener m_links;
    // The scoped objects are given the addresses of the two fakes above. They are held by pointer
    // so that they can start in initTestCase(), after the environment exists, and end before it is
    // deleted.
    std::unique_ptr<platform::ScopedSystem> m_useSystem;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;
    // The window built last, kept here so that cleanup() can give it up even when a failed check
    // returned from the test early.
    MainWindow *m_window = nullptr;

    // Stores the window in m_window before showing it. The result is typed as RecordingWindow so
    // that the close tests can read `confirmed`; the others take it as a plain MainWindow.
    RecordingWindow *BuildShown()
    {
        auto *window = new RecordingWindow;
        m_window = window;
        window->show();
        window->ShowHomeAtStart();
        return window;
    }
    // The prefix comes from the language active at the moment of the call, so SetLanguageFlags()
    // has to run first. Under French the value goes to the French key and an "EN/..." key stays as
    // it was.
    void SetLanguageValue(const QString &name, const QString &value)
    {
        m_env->SetProductKeyValue(LanguageValuePrefix(ActiveLanguage()) + name, value);
    }
    // Runs `act` and returns the text of the message it showed (closed
    // unread), empty when it showed none.
    static QString SaidBy(const std::function<void()> &act)
    {
        QString said;
        // Armed before `act` runs, because a modal message blocks inside `act` until somebody
        // closes it.
        AnswerNextModal(
            [&](QWidget *dialog) {
                // A dialog without a "textEdit" child is closed all the same and yields an empty
                // text, which the caller cannot tell from no message.
                if (auto *text = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit")))
                    said = text->toPlainText().trimmed();
                dialog->close();
            },
            1000);
        act();
        // The waiting handler holds a reference to `said`. When no message came it must be dropped
        // before this function returns, or it would write to a dead local and answer a later
        // test's dialog.
        CancelPendingAnswers();
        return said;
    }
    // Reads from the settings store itself rather than from the window, so a test sees what was
    // really written.
    QVariant ProductKeyValue(const QString &name)
    {
        return m_env->settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath))->Value(name);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void ticketRecord();
    void supportTicketLink();
    void ticketLinkRefused_data();
    void ticketLinkRefused();
    void ticketFromTheMenus_data();
    void ticketFromTheMenus();
    void unopenedLinksAreExplained_data();
    void unopenedLinksAreExplained();
    void supportPageAndMail();
    void desktopServicesTakeTheLinks();
    void desktopHandlerProbe_data();
    void desktopHandlerProbe();
    void help_data();
    void help();
    void helpManual_data();
    void helpManual();
    void labServices();
    void recoveryDriveCreator();
    void closeRefusedOrHandedOn_data();
    void closeRefusedOrHandedOn();
    void closeWithoutOffer();
    void consultationOffer();
    void offerText_data();
    void offerText();
    void pictures();
};

void TestHelpSupport::initTestCase()
{
    m_env = new MainWindowEnvironment;
    m_useSystem = std::make_unique<platform::ScopedSystem>(&m_system);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
}

void TestHelpSupport::cleanupTestCase()
{
    // Taken down in the reverse order of initTestCase().
    m_useLinks.reset();
    m_useSystem.reset();
    delete m_env;
}

void TestHelpSupport::cleanup()
{
    // Comes first, so that no handler left waiting by a failed test can answer a dialog during the
    // rest of the cleanup.
    CancelPendingAnswers();
    ForgetQuitRequest();
    MainWindowEnvironment::Forget(m_window);
    // Links and "LabConsultation" live in these stores. Rows that stand for a missing setting rely
    // on starting with none.
    m_env->settings.stores.clear();
    m_env->UseEdition(ProductDataRecovery, 0, false);
    m_links.opened.clear();
    // Assigned in place: m_useSystem was given the address of this member, so the object must stay
    // where it is while its values go back to the defaults.
    m_system = fakes::FakeSystemInfo();
    // Many tests compare English sentences, so a test that switched to French or German must not
    // leave that language behind.
    SetLanguageFlags(LanguageEN);
    // These flags are globals that decide whether help opens and whether a close is refused. One
    // left set would change the outcome of later tests.
    gApp.ScanPaused = 0;
    gApp.SavingInProgress = 0;
    gApp.RightPaneFillBusy = 0;
    gApp.PreviewExtractBusy = 0;
    gApp.CheckPropagationBusy = 0;
    // Blanks the ticket record so that the next test starts as if no scan had run. The block can
    // be null here, for instance when no window has been built yet.
    if (gApp.ScanWorkBlock)
        std::memset(gApp.ScanWorkBlock, 0, kTicketBlockBytes);
    // Dialogs that are still open as top-level widgets would be found by later tests, which search
    // topLevelWidgets() for the viewer or a menu.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<KitDialog *>(widget))
            delete widget;
    }
}

// The record's fields: a text fits only when shorter than its field, a
// longer one leaves it empty, and each write replaces the whole field.
void TestHelpSupport::ticketRecord()
{
    // Filled with a non-zero pattern so that bytes cleared by a write can be told from bytes that
    // were not touched.
    QByteArray block(kTicketBlockBytes, '\x55');
    auto *bytes = reinterpret_cast<quint8 *>(block.data());
    WriteTicketField(bytes, TicketField::ScanType, QStringLiteral("Deep Scan"));
    // The scan type field covers bytes 32 to 287. "Deep Scan" takes 9 of its 256 bytes and the
    // other 247 must be zero, so nothing of an earlier, longer text can remain.
    QCOMPARE(block.mid(32, 256), QByteArray("Deep Scan") + QByteArray(256 - 9, '\0'));
    // The bytes just before and just after the field must still hold the pattern.
    QCOMPARE(block.mid(0, 32), QByteArray(32, '\x55'));
    QCOMPARE(block.mid(288, 4), QByteArray(4, '\x55'));
    // 1023 UTF-8 bytes fit the 1024-byte name field; 1024 do not.
    const QString name1023 = QString(511, QChar(0x00e9)) + QLatin1Char('x');
    // The accented letter takes two bytes in UTF-8: 511 * 2 + 1 = 1023, which leaves one byte of
    // the 1024 for the closing NUL.
    WriteTicketField(bytes, TicketField::DeviceName, name1023);
    QCOMPARE(ReadTicketField(bytes, TicketField::DeviceName), name1023);
    // 512 * 2 = 1024 bytes leave no room for the NUL. The text is not cut short; the field is
    // blanked, which also removes the 1023-byte name written just before.
    WriteTicketField(bytes, TicketField::DeviceName, QString(512, QChar(0x00e9)));
    QCOMPARE(block.mid(416, 1024), QByteArray(1024, '\0'));
    // A field filled to its end without a NUL is read to its end only.
    block.replace(1696, 128, QByteArray(128, 'A'));
    // The 128 letters fill bytes 1696 to 1823 completely. A read that looked for a NUL would run
    // on into whatever follows.
    QCOMPARE(ReadTicketField(bytes, TicketField::FileSystem), QString(128, QLatin1Char('A')));
    // Without a record the result is an empty text and not a crash.
    QCOMPARE(ReadTicketField(nullptr, TicketField::System), QString());
}

void TestHelpSupport::supportTicketLink()
{
    MainWindow *window = BuildShown();
    SetLanguageValue(QStringLiteral("SubmitSupportTicketLink"), QStringLiteral("https://support.example/ticket"));
    m_system.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");

    const QStringList keys{"os", "scantype", "devicetype", "devicename", "devicesize", "filesystem"};
    // Turns the query into decoded "key=value" texts in their original order, so one comparison
    // checks the names, the values, the order and the number of items.
    const auto items = [&](const QUrl &url) {
        QStringList pairs;
        for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            pairs << item.first + QLatin1Char('=') + item.second;
        return pairs;
    };

    // Before any scan: the system's name and five empty items, in order.
    window->OnGenerateTicket();
    QCOMPARE(m_links.opened.size(), 1);
    // The configured address must come through unchanged, with the facts added just as its query.
    QCOMPARE(m_links.opened[0].adjusted(QUrl::RemoveQuery), QUrl("https://support.example/ticket"));
    QCOMPARE(items(m_links.opened[0]),
             QStringList({"os=Debian GNU/Linux 12 (bookworm)", "scantype=", "devicetype=", "devicename=",
                          "devicesize=", "filesystem="}));

    // Two scan starts: the ticket tells the second.
    const auto startScan = [](const char *type, const char *kind, const QString &name, const char *size,
                              const char *fs) {
        // Writes the five scan fields straight into the shared record. The system's name is not
        // among them: it comes from m_system when the ticket is made.
        WriteTicketField(gApp.ScanWorkBlock, TicketField::ScanType, QLatin1String(type));
        WriteTicketField(gApp.ScanWorkBlock, TicketField::DeviceType, QLatin1String(kind));
        WriteTicketField(gApp.ScanWorkBlock, TicketField::DeviceName, name);
        WriteTicketField(gApp.ScanWorkBlock, TicketField::DeviceSize, QLatin1String(size));
        WriteTicketField(gApp.ScanWorkBlock, TicketField::FileSystem, QLatin1String(fs));
    };
    // Overwritten by the next call. Since "Quick Scan" is longer than "Deep Scan", a write that
    // did not clear its field could leave a letter behind.
    startScan("Quick Scan", "Fixed", QStringLiteral("Disk 1"), "500 GB", "NTFS");
    // The "&" and "#" in the name would end the item or the whole query if they were not encoded.
    startScan("Deep Scan", "Removable", QStringLiteral("USB & Stick #2"), "16 GB", "exFAT");
    window->OnGenerateTicket();
    // The opener's list grows with each ticket, so last() is the one just made.
    QCOMPARE(items(m_links.opened.last()),
             QStringList({"os=Debian GNU/Linux 12 (bookworm)", "scantype=Deep Scan", "devicetype=Removable",
                          "devicename=USB & Stick #2", "devicesize=16 GB", "filesystem=exFAT"}));

    // A system name of 32 bytes or more leaves "os" empty; 31 fit.
    m_system.name = QString(32, QLatin1Char('W'));
    window->OnGenerateTicket();
    // The field has 32 bytes including the NUL, so 32 letters are one too many and 31 fit exactly.
    // The same name object is changed between tickets, which also shows that the name is read anew
    // each time.
    QCOMPARE(QUrlQuery(m_links.opened.last()).queryItemValue(QStringLiteral("os")), QString());
    m_system.name = QString(31, QLatin1Char('W'));
    window->OnGenerateTicket();
    QCOMPARE(QUrlQuery(m_links.opened.last()).queryItemValue(QStringLiteral("os")), m_system.name);
    // queryItemValue() returns an empty text for an absent item too, so the number of items is
    // checked separately.
    QCOMPARE(QUrlQuery(m_links.opened.last()).queryItems().size(), keys.size());
}

void TestHelpSupport::ticketLinkRefused_data()
{
    QTest::addColumn<QString>("link");
    // A null link means that neither setting is written at all, unlike the other rows, which store
    // an unusable value.
    QTest::newRow("missing") << QString();
    QTest::newRow("a program") << "file:///usr/bin/xterm";
    QTest::newRow("javascript") << "javascript:alert(1)";
    // The scheme is right but there is no host to send anything to, so checking the scheme alone
    // would not be enough.
    QTest::newRow("no host") << "https://";
}

// Only a web form receives the facts; anything else opens nothing and the
// user is told that no form is set up.
void TestHelpSupport::ticketLinkRefused()
{
    QFETCH(QString, link);
    MainWindow *window = BuildShown();
    if (!link.isNull()) {
        SetLanguageValue(QStringLiteral("SubmitSupportTicketLink"), link);
        // The same unusable address is given to the support page, so each row tests both commands.
        SetLanguageValue(QStringLiteral("SupportLink"), link);
    }
    QCOMPARE(SaidBy([&] { window->OnGenerateTicket(); }),
             QStringLiteral("No support ticket form is set up for this installation."));
    QCOMPARE(SaidBy([&] { window->OnViewSupport(); }),
             QStringLiteral("No support page is set up for this installation."));
    QVERIFY(m_links.opened.isEmpty());
}

void TestHelpSupport::ticketFromTheMenus_data()
{
    QTest::addColumn<bool>("resultPage");
    QTest::addColumn<bool>("form");
    QTest::newRow("toolbar, form set up") << false << true;
    QTest::newRow("toolbar, no form") << false << false;
    QTest::newRow("result page, form set up") << true << true;
    QTest::newRow("result page, no form") << true << false;
}

// "Submit Support Ticket" as a user reaches it: More Options clicked, then
// the entry of its drop-down, on the toolbar and on the result page. The
// form opens with the facts, or the user reads why nothing opened.
void TestHelpSupport::ticketFromTheMenus()
{
    QFETCH(bool, resultPage);
    QFETCH(bool, form);
    MainWindow *window = BuildShown();
    if (form)
        SetLanguageValue(QStringLiteral("SubmitSupportTicketLink"), QStringLiteral("https://support.example/ticket"));
    QPushButton *more = window->MoreOptionsButton;
    if (resultPage) {
        window->ShowScanResultPage();
        // The result page appears through a transition. The page pointer can be null and the
        // button may not be ready until that has ended, so the button is taken after this wait.
        QTRY_VERIFY(gApp.ScanResultPage && gApp.ScanResultPage->isVisible() && !gApp.PageTransitionBusy);
        more = gApp.ScanResultPage->m_pMoreOptionsButton;
    }
    QTRY_VERIFY(more->isVisible());
    // Set by the timer below and read after the click; it also keeps the entry from being clicked
    // twice.
    bool chosen = false;
    QTimer poll;
    // The drop-down can run its own event loop inside the mouse click on the button, so code after
    // that click might not run while the menu is open. A timer still fires in such a loop and can
    // pick the entry from there.
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(top);
            if (!menu || !menu->isVisible() || chosen)
                continue;
            for (QAction *action : menu->actions()) {
                if (action->isVisible() && action->text() == QLatin1String("Submit Support Ticket")) {
                    // Set, and the timer stopped, before the click: choosing the entry may open a
                    // modal message, whose event loop would otherwise let the timer in again.
                    chosen = true;
                    poll.stop();
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    // Leaves at once, because the lists being walked may no longer be valid after
                    // the entry has run.
                    return;
                }
            }
        }
    });
    const QString said = SaidBy([&] {
        poll.start(10);
        QTest::mouseClick(more, Qt::LeftButton);
        // On failure this macro returns from the lambda alone, so the test would carry on. The
        // check after SaidBy() is what stops it.
        QTRY_VERIFY(chosen);
    });
    QVERIFY(chosen);
    if (form) {
        QCOMPARE(m_links.opened.size(), 1);
        QCOMPARE(m_links.opened[0].adjusted(QUrl::RemoveQuery), QUrl("https://support.example/ticket"));
        // Six items are the system's name and the five scan facts, sent even though no scan has
        // run.
        QCOMPARE(QUrlQuery(m_links.opened[0]).queryItems().size(), 6);
        // A form that opened must not be accompanied by a message.
        QCOMPARE(said, QString());
    } else {
        QVERIFY(m_links.opened.isEmpty());
        QCOMPARE(said, QStringLiteral("No support ticket form is set up for this installation."));
    }
}

// Without a browser or a mail program the address is handed out and the
// user reads it in a sentence instead of nothing happening.
void TestHelpSupport::unopenedLinksAreExplained_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("said");
    // Ends at "os=" because the sentence goes on with the rest of the query. The test therefore
    // compares the beginning of the text.
    QTest::newRow("ticket") << "ticket" << "No web browser is set up on this system. Open this address in a browser "
                                           "elsewhere: https://forms.example/ticket?os=";
    QTest::newRow("support page") << "page" << "No web browser is set up on this system. Open this address in a "
                                               "browser elsewhere: https://support.example/en";
    QTest::newRow("support mail") << "mail" << "No mail program is set up on this system. Write to help@support.example.";
    QTest::newRow("help") << "help" << "No web browser is set up on this system. Open this address in a browser "
                                       "elsewhere: https://guide.salvorix.example/technician/en-getting-familiar-"
                                       "with-user-interface.html";
}

void TestHelpSupport::unopenedLinksAreExplained()
{
    QFETCH(QString, command);
    QFETCH(QString, said);
    // The help row needs an edition that has an online guide; this one leads to the "technician"
    // address expected above.
    m_env->UseEdition(ProductDataRecovery, 4, false);
    MainWindow *window = BuildShown();
    SetLanguageValue(QStringLiteral("SubmitSupportTicketLink"), QStringLiteral("https://forms.example/ticket"));
    // One setting serves both commands: OnViewSupport() takes it as a web address,
    // OnEmailSupport() as the recipient of a mail.
    SetLanguageValue(QStringLiteral("SupportLink"), command == QLatin1String("mail")
                                                        ? QStringLiteral("help@support.example")
                                                        : QStringLiteral("https://support.example/en"));
    // The fake now refuses each address but still records it.
    m_links.accepts = false;
    const QString text = SaidBy([&] {
        if (command == QLatin1String("ticket"))
            window->OnGenerateTicket();
        else if (command == QLatin1String("page"))
            window->OnViewSupport();
        else if (command == QLatin1String("mail"))
            window->OnEmailSupport();
        else
            window->OpenMainHelp();
    });
    // Put back before the checks: a failed check returns from the test, and cleanup() does not
    // reset this flag.
    m_links.accepts = true;
    // The address was handed to the opener once, so the message is the answer to a refusal and not
    // a replacement for trying.
    QCOMPARE(m_links.opened.size(), 1);
    QVERIFY2(text.startsWith(said), qPrintable(text));
}

void TestHelpSupport::supportPageAndMail()
{
    // Set before the window is built and before SetLanguageValue(), which takes its key prefix
    // from the active language.
    SetLanguageFlags(LanguageFR);
    MainWindow *window = BuildShown();
    // A decoy under the English key: opening it would show that the active language was ignored.
    m_env->SetProductKeyValue(QStringLiteral("EN/SupportLink"), QStringLiteral("https://wrong.example/"));
    SetLanguageValue(QStringLiteral("SupportLink"), QStringLiteral("https://support.example/fr"));
    window->OnViewSupport();
    QCOMPARE(m_links.opened, QList<QUrl>{QUrl("https://support.example/fr")});

    // The mail: the recipient as the path, the subject one encoded field
    // that no "&" or "#" can end.
    SetLanguageValue(QStringLiteral("SupportLink"), QStringLiteral("help@support.example"));
    // Holds a space, an accented letter and the characters that separate parts of an address, so a
    // subject that is not fully encoded would come back cut or split.
    const QString subject = QStringLiteral("Récupération & aide #12 a=b+c?");
    SetLanguageValue(QStringLiteral("SubjectLink"), subject);
    window->OnEmailSupport();
    const QUrl mail = m_links.opened.last();
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral("help@support.example"));
    const QUrlQuery query(mail);
    // A bare "&" in the subject would have started a second item.
    QCOMPARE(query.queryItems().size(), 1);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
    // Checks the bytes that a mail program would receive, since the decoded form can hide a
    // missing encoding. With a single field there is no reason for any "&" at all.
    const QByteArray encoded = mail.toEncoded();
    QVERIFY2(!encoded.contains(' ') && !encoded.contains('#') && encoded.count('&') == 0, encoded.constData());
}

// The real opener hands the address to QDesktopServices when the desktop
// has a program for it, and answers false without handing it over when not.
void TestHelpSupport::desktopServicesTakeTheLinks()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "record");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "record");
    // The function passed in replaces the question whether the desktop has a program for the
    // address, so the result does not depend on the machine running the test.
    platform::DesktopLinkOpener none([](const QUrl &) { return false; });
    QVERIFY(!none.Open(QUrl("https://support.example/none")));
    platform::DesktopLinkOpener opener([](const QUrl &) { return true; });
    QVERIFY(opener.Open(QUrl("https://support.example/a b")));
    QVERIFY(opener.Open(QUrl("mailto:help@support.example?subject=x")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // The list must hold just the two accepted addresses. The "none" address is missing from it,
    // which shows that the refusal came before the hand-over.
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl("https://support.example/a b"),
                                        QUrl("mailto:help@support.example?subject=x")}));
}

// The desktop's own answer: xdg-mime's default program for the scheme
// decides; an empty answer or a failed query means nothing would open.
void TestHelpSupport::desktopHandlerProbe_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("handled");
    // The tool's answer ends with a line break, as the name of a real default program would.
    QTest::newRow("mail program") << "mailto:a@b.example" << QByteArray("thunderbird.desktop\n") << 0 << true;
    // The query itself succeeds here, but a bare line break names no program, so exit code 0 is
    // not enough.
    QTest::newRow("no mail program") << "mailto:a@b.example" << QByteArray("\n") << 0 << false;
    QTest::newRow("query failed") << "mailto:a@b.example" << QByteArray() << 1 << false;
    // The prepared answer names a program, yet the result must be false because the address has no
    // scheme to ask about.
    QTest::newRow("no scheme") << "nothing" << QByteArray("x.desktop") << 0 << false;
}

void TestHelpSupport::desktopHandlerProbe()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(bool, handled);
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        QSKIP("xdg-mime is not installed: the probe cannot tell and lets Qt try");
    fakes::FakeProcessRunner runner;
    // Makes the fake report a process that started and ran to its end, so the exit code and the
    // output decide the result.
    runner.nextResult.started = runner.nextResult.finished = true;
    runner.nextResult.exitCode = exitCode;
    runner.nextResult.standardOutput = answer;
    platform::ScopedProcesses use(&runner);
    QCOMPARE(platform::DesktopLinkOpener::DesktopHasHandler(QUrl(url)), handled);
    // The address without a scheme is left out: for that row just the result is checked, not
    // whether a process was run.
    if (url.startsWith(QLatin1String("mailto"))) {
        QCOMPARE(runner.calls.size(), size_t(1));
        QCOMPARE(runner.calls[0].arguments,
                 (QStringList{"query", "default", "x-scheme-handler/mailto"}));
        // A positive limit keeps a hanging xdg-mime from holding up the program without end.
        QVERIFY(runner.calls[0].timeoutMs > 0);
    }
}

void TestHelpSupport::help_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("pe");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("opened"); // "viewer", an address, or nothing
    // Shared by editions 4 and 6. Edition 5 has "professional" and edition 1 "standard" in its
    // place, while the language gives the first letters of the page name.
    const QString data4 = "https://guide.salvorix.example/technician/";
    QTest::newRow("data 4 English") << 16 << 4 << false << false << 0
                                    << data4 + "en-getting-familiar-with-user-interface.html";
    QTest::newRow("data 6 Japanese") << 16 << 6 << false << false << 5
                                     << data4 + "jp-getting-familiar-with-user-interface.html";
    QTest::newRow("data 5 Dutch") << 16 << 5 << false << false << 8
                                  << "https://guide.salvorix.example/professional/nl-getting-familiar-with-user-"
                                     "interface.html";
    QTest::newRow("data 1 Brazilian") << 16 << 1 << false << false << 9
                                      << "https://guide.salvorix.example/standard/pt-getting-familiar-with-user-"
                                         "interface.html";
    // An empty address means that nothing opens. Without a paused scan the user must then read a
    // message.
    QTest::newRow("data 7: no guide") << 16 << 7 << false << false << 0 << QString();
    QTest::newRow("photo 3 Hindi") << 32 << 3 << false << false << 10
                                   << "https://guide.lumarine.example/hi-getting-familiar-with-user-interface.html";
    QTest::newRow("photo 4: no guide") << 32 << 4 << false << false << 0 << QString();
    // The PE flag brings up the built-in viewer for the data product, but the photo product still
    // goes to its online guide.
    QTest::newRow("photo in the PE build: online") << 32 << 1 << true << false << 0
                                                   << "https://guide.lumarine.example/en-getting-familiar-with-"
                                                      "user-interface.html";
    QTest::newRow("data in the PE build: viewer") << 16 << 4 << true << false << 0 << "viewer";
    QTest::newRow("PE build, scan paused: nothing") << 16 << 4 << true << true << 0 << QString();
}

void TestHelpSupport::help()
{
    QFETCH(int, product);
    QFETCH(int, edition);
    QFETCH(bool, pe);
    QFETCH(bool, paused);
    QFETCH(int, language);
    QFETCH(QString, opened);
    m_env->UseEdition(quint8(product), quint8(edition), pe);
    SetLanguageFlags(language);
    MainWindow *window = BuildShown();
    gApp.ScanPaused = paused ? 1 : 0;
    // Not run through SaidBy(), which would close the modal viewer before the checks below could
    // look at it.
    if (opened == QLatin1String("viewer")) {
        window->OpenMainHelp();
    } else {
        // Nothing to open is said, except while a scan is paused.
        const QString said = SaidBy([&] { window->OpenMainHelp(); });
        // An edition without a guide gives !true || false = false, so a message is expected. With
        // an address, or with a paused scan, the right side is true and nothing may be said.
        QCOMPARE(said.isEmpty(), !opened.isEmpty() || paused);
    }

    PE_HelpDialog *viewer = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The viewer is searched among the top-level widgets because OpenMainHelp() hands back no
        // pointer. In the other rows this also proves that no viewer was opened.
        if (auto *found = qobject_cast<PE_HelpDialog *>(widget))
            viewer = found;
    }
    if (opened == QLatin1String("viewer")) {
        QVERIFY(m_links.opened.isEmpty());
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(viewer->windowModality(), Qt::ApplicationModal);
        QCOMPARE(viewer->parentWidget(), static_cast<QWidget *>(window));
        viewer->close();
        // The viewer is deleted later by the event loop, so the test waits. The old pointer is
        // just compared here and must not be used for anything else.
        QTRY_VERIFY(QApplication::topLevelWidgets().indexOf(viewer) < 0);
        return;
    }
    QVERIFY(!viewer);
    if (opened.isEmpty())
        QVERIFY(m_links.opened.isEmpty());
    else
        QCOMPARE(m_links.opened, QList<QUrl>{QUrl(opened)});
}

// The installed manual's page comes before the online guide; without
// either the user reads that the manual is missing.
void TestHelpSupport::helpManual_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("page"); // empty: nothing opens
    QTest::newRow("data 4") << 16 << 4 << true << "salvorix";
    // This edition has no online guide, so a page that opens can come from nowhere but the
    // installed manual.
    QTest::newRow("data 7, no online guide") << 16 << 7 << true << "salvorix";
    QTest::newRow("photo 3") << 32 << 3 << true << "lumarine";
    QTest::newRow("data 7 without the manual") << 16 << 7 << false << QString();
    QTest::newRow("photo 4 without the manual") << 32 << 4 << false << QString();
}

void TestHelpSupport::helpManual()
{
    QFETCH(int, product);
    QFETCH(int, edition);
    QFETCH(bool, installed);
    QFETCH(QString, page);
    m_env->UseEdition(quint8(product), quint8(edition), false);
    // Declared before the scoped object that is given its address, so that it lives longer.
    fakes::FakePlatformPaths paths = fakes::ManualPaths(installed);
    platform::ScopedPaths usePaths(&paths);
    MainWindow *window = BuildShown();
    const QString said = SaidBy([&] { window->OpenMainHelp(); });
    if (page.isEmpty()) {
        // Both rows without a manual use editions that have no online guide either, so there is
        // nothing left to open.
        QVERIFY(m_links.opened.isEmpty());
        QCOMPARE(said, QStringLiteral("The help manual is not installed on this system (%1/manual).")
                           .arg(paths.applicationDir));
        return;
    }
    QCOMPARE(said, QString());
    QCOMPARE(m_links.opened.size(), 1);
    QCOMPARE(m_links.opened.at(0).fragment(), QStringLiteral("user-interface"));
    // The page has to belong to the right product: "salvorix" for the data rows and "lumarine" for
    // the photo row.
    QVERIFY2(fakes::IsManualSection(m_links.opened.at(0), page), qPrintable(m_links.opened.at(0).toString()));
}

void TestHelpSupport::labServices()
{
    MainWindow *window = BuildShown();
    window->OnLabServices();
    LabServiceDlg *dialog = window->findChild<LabServiceDlg *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    // Halving forgives an odd pixel from centring: 400 and 401 both give 200.
    QCOMPARE(dialog->geometry().center().x() / 2, window->geometry().center().x() / 2);
    // Cancel hides it; the next press makes a new one beside it.
    dialog->CancelButton->click();
    QVERIFY(!dialog->isVisible());
    window->OnLabServices();
    const QList<LabServiceDlg *> dialogs = window->findChildren<LabServiceDlg *>();
    // The cancelled dialog is hidden but remains a child of the window, so two are found.
    QCOMPARE(dialogs.size(), 2);
    QVERIFY(dialogs.last() != dialog && dialogs.last()->isVisible());
    dialogs.last()->CancelButton->click();
}

// The creator takes over only when it starts; the program ends then. A
// failed start brings the window back with a message; busy work refuses.
void TestHelpSupport::recoveryDriveCreator()
{
    QTemporaryDir appDir;
    fakes::FakePlatformPaths paths;
    paths.applicationDir = appDir.path();
    fakes::FakeCompanionLauncher launcher;
    platform::ScopedPaths usePaths(&paths);
    platform::ScopedCompanions useLauncher(&launcher);
    // The configured name ends in ".exe", but the program expected to start below has no such
    // ending.
    gApp.BootableCreatorExe = QStringLiteral("Bootwright.exe");
    // Kept so that a change of the current folder during the hand-over does not reach later tests.
    const QString before = QDir::currentPath();
    MainWindow *window = BuildShown();

    gApp.SavingInProgress = 1;
    // Hidden by hand so that finding it visible afterwards shows that the refusal itself brought
    // it back.
    window->ScanBar->hide();
    window->OnCreateZozozudiDrive();
    QVERIFY(launcher.launches.empty());
    QVERIFY(window->isVisible() && window->ScanBar->isVisible());
    gApp.SavingInProgress = 0;

    launcher.startSucceeds = false;
    QString message;
    // Gathers the text from labels and text boxes alike, so the check does not depend on which of
    // them the message dialog uses.
    AnswerNextModal([&](QWidget *dialog) {
        for (QLabel *label : dialog->findChildren<QLabel *>())
            message += label->text();
        for (QTextEdit *text : dialog->findChildren<QTextEdit *>())
            message += text->toPlainText();
        dialog->close();
    });
    window->OnCreateZozozudiDrive();
    // The refused attempt while saving did not count: this is the first launch that was really
    // tried.
    QCOMPARE(launcher.launches.size(), size_t(1));
    QCOMPARE(launcher.launches[0].program, appDir.path() + QStringLiteral("/Bootwright"));
    // Told who started it, so that its Cancel comes back here.
    QCOMPARE(launcher.launches[0].arguments,
             ReturnToArguments(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()));
    QVERIFY(window->isVisible());
    QVERIFY2(message.contains(QStringLiteral("could not be started")), qPrintable(message));

    launcher.startSucceeds = true;
    window->OnCreateZozozudiDrive();
    // The total is now two, so the second command started the creator once and did not repeat the
    // failed launch.
    QCOMPARE(launcher.launches.size(), size_t(2));
    QVERIFY(!window->isVisible());
    QDir::setCurrent(before);
}

void TestHelpSupport::closeRefusedOrHandedOn_data()
{
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QList<int>>("visiblePages");
    QTest::addColumn<int>("asked"); // page asked to confirm, 0 none
    QTest::addColumn<bool>("menuShown");
    // Page 9 is visible but must not be asked: work in progress stops the close before any page
    // gets its turn.
    QTest::newRow("saving") << "saving" << QList<int>{9} << 0 << false;
    QTest::newRow("right pane") << "pane" << QList<int>{} << 0 << false;
    QTest::newRow("preview") << "preview" << QList<int>{11} << 0 << false;
    QTest::newRow("check states") << "checks" << QList<int>{} << 0 << false;
    // Page 9 wins although it is the last one in the list, and unlike the pages below it leaves
    // the option menu hidden.
    QTest::newRow("result page first") << "" << QList<int>{26, 11, 9} << 9 << false;
    // Each page on its own must be asked and must bring the option menu back.
    for (int page : {11, 12, 13, 14, 16, 21, 26})
        QTest::addRow("page %d", page) << "" << QList<int>{page} << page << true;
    // Page 26 is shown first but page 14 is asked, so the order of showing does not matter.
    QTest::newRow("table order") << "" << QList<int>{26, 14} << 14 << true;
}

void TestHelpSupport::closeRefusedOrHandedOn()
{
    QFETCH(QString, busy);
    QFETCH(QList<int>, visiblePages);
    QFETCH(int, asked);
    QFETCH(bool, menuShown);
    // With the offer switched on, a close that slipped past the refusal would show a dialog, which
    // the last check would notice.
    m_env->SetProductKeyValue(QStringLiteral("LabConsultation"), true);
    RecordingWindow *window = BuildShown();
    for (int page : visiblePages)
        window->PageWidget(page)->show();
    // At most one flag is set per row. An empty word matches none of them, which leaves the
    // decision to the visible pages.
    gApp.SavingInProgress = busy == QLatin1String("saving");
    gApp.RightPaneFillBusy = busy == QLatin1String("pane");
    gApp.PreviewExtractBusy = busy == QLatin1String("preview");
    gApp.CheckPropagationBusy = busy == QLatin1String("checks");
    // Both are hidden by hand, so their state afterwards is the work of the refused close.
    window->OptionMenu->hide();
    window->ScanBar->hide();

    const auto prompted = AnswerNextModal([](QWidget *dialog) { dialog->close(); });
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(window->ScanBar->isVisible());
    QCOMPARE(window->OptionMenu->isVisible(), menuShown);
    // An exact comparison: when several pages are visible, just one may be asked, and for busy
    // work none.
    QCOMPARE(window->confirmed, asked ? QList<int>{asked} : QList<int>{});
    // Gives the event loop time to show a dialog that was merely queued, so that one appearing
    // late is caught too.
    QTest::qWait(30);
    QVERIFY(!*prompted);
}

// "LabConsultation" missing or false: the program ends at once, its panels
// with it.
void TestHelpSupport::closeWithoutOffer()
{
    // An invalid QVariant stands for the missing setting and is not written. It has to come first,
    // as the stores are not cleared between the two rounds.
    for (const QVariant &setting : {QVariant(), QVariant(false)}) {
        if (setting.isValid())
            m_env->SetProductKeyValue(QStringLiteral("LabConsultation"), setting);
        RecordingWindow *window = BuildShown();
        const auto prompted = AnswerNextModal([](QWidget *dialog) { dialog->close(); });
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QVERIFY(!window->OptionMenu->isVisible());
        QVERIFY(!window->ScanBar->isVisible());
        QVERIFY(window->confirmed.isEmpty());
        QTest::qWait(30);
        QVERIFY(!*prompted);
        // Two windows are closed within one test, so what cleanup() would do between tests is done
        // here after each round.
        CancelPendingAnswers();
        ForgetQuitRequest();
        MainWindowEnvironment::Forget(m_window);
    }
}

// The offer comes on every close until the user closes it with the box
// checked; a cleared box keeps it on. Only its Close ends the program.
void TestHelpSupport::consultationOffer()
{
    m_env->SetProductKeyValue(QStringLiteral("LabConsultation"), true);
    // Arms the answer to the next dialog and returns a flag that turns true once it has been used.
    // It has to be called before the close, which blocks while the offer is open.
    const auto answer = [](bool doNotShow, bool viaClose) {
        return AnswerNextModal([=](QWidget *modal) {
            auto *dialog = qobject_cast<LabConsultDlg *>(modal);
            QVERIFY(dialog);
            dialog->checkBox->setChecked(doNotShow);
            if (viaClose)
                QTest::mouseClick(dialog->CloseButton, Qt::LeftButton);
            else
                dialog->reject();
        });
    };

    RecordingWindow *window = BuildShown();
    // Dismissed without Close: nothing written, the window stays.
    auto asked = answer(true, false);
    // The box was checked, yet leaving the dialog another way must neither store that choice nor
    // end the program.
    QVERIFY(!window->close());
    QVERIFY(*asked);
    QVERIFY(window->isVisible());
    QCOMPARE(ProductKeyValue(QStringLiteral("LabConsultation")).toBool(), true);

    // Closed with the box cleared: asked again next time, the program ends.
    asked = answer(false, true);
    // The same window is closed a second time, so a dismissed offer does not use up the right to
    // ask again.
    QVERIFY(window->close());
    QVERIFY(*asked);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->ScanBar->isVisible());
    QCOMPARE(ProductKeyValue(QStringLiteral("LabConsultation")).toBool(), true);
    ForgetQuitRequest();
    MainWindowEnvironment::Forget(m_window);

    // The setting is still true from the step before, so the offer appears once more; this time
    // the checked box stores false.
    window = BuildShown();
    asked = answer(true, true);
    QVERIFY(window->close());
    QVERIFY(*asked);
    QCOMPARE(ProductKeyValue(QStringLiteral("LabConsultation")).toBool(), false);
    ForgetQuitRequest();
    MainWindowEnvironment::Forget(m_window);

    // The stored false now counts. The answer is armed just to show that no dialog comes to use
    // it.
    window = BuildShown();
    asked = answer(false, true);
    QVERIFY(window->close());
    QTest::qWait(30);
    QVERIFY(!*asked);
}

void TestHelpSupport::offerText_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("messaging");
    QTest::addColumn<QString>("contact");
    QTest::newRow("both") << "+1 555 0100" << "+1 555 0199"
                          << "For Free Consultation\nCall Us: +1 555 0100        Whats App: +1 555 0199";
    QTest::newRow("phone only") << "+1 555 0100" << QString() << "For Free Consultation\nCall Us: +1 555 0100";
    // The second number is dropped along with the phone number: without a phone there is no
    // contact line at all.
    QTest::newRow("no phone") << QString() << "+1 555 0199" << QString();
}

void TestHelpSupport::offerText()
{
    QFETCH(QString, phone);
    QFETCH(QString, messaging);
    QFETCH(QString, contact);
    // Set first, so that both numbers below are stored under the German prefix.
    SetLanguageFlags(LanguageDE);
    m_env->SetProductKeyValue(QStringLiteral("LabConsultation"), true);
    if (!phone.isNull())
        SetLanguageValue(QStringLiteral("LabConsultationNo"), phone);
    if (!messaging.isNull())
        SetLanguageValue(QStringLiteral("WhatsAppNo"), messaging);
    // A decoy: in the row without a phone it would appear if the English number were used as a
    // fallback.
    m_env->SetProductKeyValue(QStringLiteral("EN/LabConsultationNo"), QStringLiteral("English number"));
    RecordingWindow *window = BuildShown();
    QString text;
    AnswerNextModal([&](QWidget *modal) {
        // Read while the dialog is open, since it need not exist any more once the close has
        // returned.
        text = modal->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
        // Dismissed instead of closed with its button, so the window stays and no setting is
        // written.
        qobject_cast<QDialog *>(modal)->reject();
    });
    window->close();
    const QString offer = QStringLiteral("\nWe also offer in-lab data recovery services where we can recover up to "
                                         "100% of your data in our Class 100 Clean Room.\n\n");
    QCOMPARE(text, offer + contact);
}

// The viewer and the offer in the three themes, for a person to look at.
void TestHelpSupport::pictures()
{
    QTemporaryDir appDir;
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_help_pdfs.sh"), {appDir.path()}, 60000, &error),
             qPrintable(error));
    // One generated document is put under the name of the English help file, in the folder that
    // gApp.AppDirPath is pointed to next.
    QVERIFY(QFile::copy(appDir.filePath(QStringLiteral("pages2.pdf")),
                        appDir.filePath(QStringLiteral("PE_HelpPro_EN.pdf"))));
    gApp.AppDirPath = appDir.path();
    const struct
    {
        quint8 theme;
        const char *name;
    } themes[] = {{ThemeLight, "light"}, {ThemeDark, "dark"}, {ThemeVibrant, "vibrant"}};
    for (const auto &theme : themes) {
        // Set before the two dialogs are constructed, so that they are built with this theme.
        gApp.Theme = theme.theme;
        PE_HelpDialog viewer(1);
        viewer.LoadHelpPdf();
        viewer.show();
        QCOMPARE(viewer.size(), QSize(750, 500));
        // The scrolling area must lie within its frame, or pages would be drawn over the border or
        // the controls.
        QVERIFY(viewer.m_pPDfViewFrame->rect().contains(viewer.PageScrollArea->geometry()));
        QVERIFY(TextFits(viewer.m_pPdfPagecountLabel));
        KeepPicture(viewer.grab().toImage(), QStringLiteral("help_viewer_%1").arg(QLatin1String(theme.name)));

        LabConsultDlg offer(1);
        offer.textEdit->setPlainText(QStringLiteral("We also offer in-lab services."));
        offer.show();
        // Compares the width of the caption in the button's own font with the button's width, so a
        // caption that would be cut off fails without anyone looking at the picture.
        QVERIFY(offer.CloseButton->fontMetrics().horizontalAdvance(offer.CloseButton->text())
                <= offer.CloseButton->width());
        KeepPicture(offer.grab().toImage(), QStringLiteral("lab_consultation_%1").arg(QLatin1String(theme.name)));
    }
    // cleanup() does not reset this path, and the temporary folder is removed when this function
    // ends.
    gApp.AppDirPath.clear();
}

// Creates the application object and runs the private slots. The .moc include after it is needed
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestHelpSupport)
#include "tst_help_support.moc"
