// The laboratory-service dialogs: the title and links from the product key
// of the active language, the drag band, keys that close nothing, each
// dialog's geometry and texts, the bad-sector alert's answers and its
// course through a reader loop, and pictures of every dialog.
#include "../ui/kit/KitTestSupport.h"
#include "FakeDesktop.h"
#include "FakePlatform.h"

#include "core/window/MainWindowPage.h"
#include "fs/common/ReaderLoop.h"
#include "lab/LabConsultDlg.h"
#include "lab/LabConsultDlgForBadSectorData.h"
#include "lab/LabServiceDlg.h"
#include "lab/LabServiceDlgForRAID.h"
#include "platform/LinkOpener.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"

#include <QCheckBox>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// These strings choose the dialog in Build, choose the setting names in the key helpers, and
// prefix the row names, so a new kind needs a branch in each helper where it differs from the
// default.
const QStringList kKinds{"consult", "data", "service", "alert", "raid"};

// Only the alert takes `answer`; the other kinds drop it. The last return is the catch-all, so a
// string that matches no branch gives the RAID dialog, not an error.
std::unique_ptr<LabDialog> Build(const QString &kind, int *answer = nullptr)
{
    if (kind == QLatin1String("consult"))
        return std::make_unique<LabConsultDlg>(PageScanResult);
    if (kind == QLatin1String("data"))
        return std::make_unique<LabConsultDlgForData>(PageScanResult);
    if (kind == QLatin1String("service"))
        return std::make_unique<LabServiceDlg>(PageScanResult);
    if (kind == QLatin1String("alert"))
        return std::make_unique<LabConsultDlgForBadSectorData>(PageScanResult, answer);
    return std::make_unique<LabServiceDlgForRAID>(PageScanResult);
}

// The link button of each dialog and the value it opens.
QPushButton *LinkButton(QWidget *dialog, const QString &kind)
{
    const bool offer = kind == QLatin1String("consult") || kind == QLatin1String("data");
    return dialog->findChild<QPushButton *>(offer ? QStringLiteral("LearnMoreButton") : QStringLiteral("GoToLabButton"));
}

// The name comes without its language part, which the caller puts in front: for the alert, "EN/"
// and this result give "EN/LabServiceLink".
QString LinkKey(const QString &kind)
{
    if (kind == QLatin1String("consult") || kind == QLatin1String("data"))
        return QStringLiteral("LabConsultationLink");
    return kind == QLatin1String("raid") ? QStringLiteral("LabServiceLinkForRAID") : QStringLiteral("LabServiceLink");
}

QString TitleKey(const QString &kind)
{
    return kind == QLatin1String("raid") ? QStringLiteral("LabTitleForRAID") : QStringLiteral("LabTitle");
}

// A reader whose reads fail on demand, with the question signals of the
// reader loop; the alert reaches the GUI thread as a scan's does.
class FailingReader : public QObject
{
    Q_OBJECT
public:
    // Fails `count` reads, testing the limit after each as the readers do;
    // true when the answer stopped the scan.
    bool FailReads(int count)
    {
        // The count goes up before the test, so the test already sees the failure it is asked
        // about. A stop returns at once and leaves the remaining failures uncounted.
        for (int i = 0; i < count; ++i) {
            ++gApp.ReadErrorCount;
            if (ReaderLoop::CheckBadSectors(*this))
                return true;
        }
        return false;
    }
signals:
    // The receiver writes its choice through the pointer, so the emitter must wait until the slot
    // has finished. alertCourse connects this signal alone; the other two have no receiver here.
    void BadSectorAlert(int *answer);
    void LowMemoryWarningAlert(int *answer);
    void ContinueWithLowMemory();
};

// Grabs the shown dialog into `folder`/`name`.png: the title strip in
// `stripColour`, every caption within its button or check box, and every
// label's text within the label as drawn (a one-line label by the width of
// its words, not by its size hint's margins).
void CheckLabPicture(QWidget *dialog, const QString &folder, const QString &name, const QColor &stripColour)
{
    // Showing the dialog and handling the pending events first lets layout and style changes
    // settle before the picture is taken.
    dialog->show();
    QCoreApplication::processEvents();
    const QImage picture = dialog->grab().toImage();
    // A failed check in this helper returns from the helper alone. The caller has to ask
    // QTest::currentTestFailed() to stop as well.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    const auto *kit = qobject_cast<KitDialog *>(dialog);
    // The sample point lies 12 pixels from the label's left edge at half its height. It is mapped
    // to the dialog because the picture covers the whole dialog and not the label.
    const QPoint inStrip = kit->m_pTitleLabel->mapTo(dialog, QPoint(12, kit->m_pTitleLabel->height() / 2));
    QVERIFY2(NearColour(picture.pixelColor(inStrip), stripColour), qPrintable(name));
    QStringList faults;
    // The part of a fault before the first colon is looked up as a label's object name. Faults of
    // buttons and check boxes find no label and stay, as do those of wrapping labels; one-line
    // labels are dropped here and measured again below.
    for (const QString &fault : TextsThatDoNotFit(dialog)) {
        const auto *label = dialog->findChild<QLabel *>(fault.section(QLatin1Char(':'), 0, 0));
        if (!label || label->wordWrap())
            faults << fault;
    }
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->wordWrap() && label->fontMetrics().horizontalAdvance(label->text()) > label->width())
            faults << label->objectName() + QStringLiteral(": ") + label->text();
    }
    // The faults are gathered first and reported together, so one failure names every text that
    // does not fit in this picture.
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
}

} // namespace

class TestLabDialogs : public QObject
{
    Q_OBJECT

    fakes::MemorySettingsProvider m_settings;
    fakes::RecordingLinkOpener m_links;
    // The two scoped objects hold pointers to the fakes above. They are declared after them, so
    // they would be destroyed first even if cleanupTestCase did not run.
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;

    // Opens the store anew at each call, so the location follows gApp.SettingsRegPath as it stands
    // at that moment.
    std::unique_ptr<platform::SettingsStore> Key()
    {
        return m_settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    }
    // `name` carries the language code in front, as in "DE/LabTitle".
    void Set(const QString &name, const QVariant &value) { Key()->SetValue(name, value); }

    // The alerts the page would show: each runs the real dialog and is
    // answered by `m_press` (an object name; empty closes it as the window
    // manager would).
    int m_alerts = 0;
    // Read when an alert opens, so a test may change it between two runs of failures. The slot
    // that reads it runs in the GUI thread, the same one that sets it, so it needs no lock.
    QString m_press;

private slots:
    void initTestCase()
    {
        // Settings and links are replaced before the kit environment is prepared, and
        // cleanupTestCase takes the three steps back in reverse order.
        m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
        PrepareKitEnvironment();
    }
    void cleanupTestCase()
    {
        FinishKitEnvironment();
        m_useLinks.reset();
        m_useSettings.reset();
    }
    void init()
    {
        // QTest calls init before every data row. Without the two clears, a title or link of one
        // row would still be there in the next, and links() compares the whole list of opened
        // addresses. The alert counter and `m_press` are not reset here; alertCourse sets them
        // itself.
        ResetKitState();
        m_settings.stores.clear();
        m_links.opened.clear();
    }

    // The title of the active language only, the laboratory's name when the
    // installation has none, read again on a language change.
    void title_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("languagesSet"); // codes with a title value
        QTest::addColumn<QString>("title");
        for (const QString &kind : kKinds) {
            QTest::addRow("%s no flag", qPrintable(kind)) << kind << int(LanguageEN) << QStringList{"EN", "DE"}
                                                          << "EN title";
            QTest::addRow("%s German", qPrintable(kind)) << kind << int(LanguageDE) << QStringList{"EN", "DE"}
                                                         << "DE title";
            // German is active but only English has a title: the expected text is the laboratory's
            // fixed name, which shows that the English value does not stand in for a missing one.
            QTest::addRow("%s only English", qPrintable(kind))
                << kind << int(LanguageDE) << QStringList{"EN"} << "Vorlith Laboratory Services";
        }
    }
    void title()
    {
        QFETCH(QString, kind);
        QFETCH(int, language);
        QFETCH(QStringList, languagesSet);
        QFETCH(QString, title);
        // The values must be stored before Build, since the title is compared right after
        // construction. For "raid" and "DE" this writes "DE title" under "DE/LabTitleForRAID".
        for (const QString &code : languagesSet)
            Set(code + QLatin1Char('/') + TitleKey(kind), code + QStringLiteral(" title"));
        SetLanguageFlags(language);
        auto dialog = Build(kind);
        QCOMPARE(dialog->TitleTextLabel()->text(), title);

        // A language change reads it again; a missing value gives the name.
        Key()->Remove(QStringLiteral("EN/") + TitleKey(kind));
        Set(QStringLiteral("FR/") + TitleKey(kind), QStringLiteral("FR title"));
        SetLanguageFlags(LanguageFR);
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers the event before it returns, so the label can be compared on the next
        // line. It does not take ownership, which is why the same event on the stack can be sent
        // twice.
        QCoreApplication::sendEvent(dialog.get(), &change);
        QCOMPARE(dialog->TitleTextLabel()->text(), QStringLiteral("FR title"));
        // The English value was removed above, so going back to English must give the fixed name.
        // A dialog that kept its last title would still show "FR title".
        SetLanguageFlags(LanguageEN);
        QCoreApplication::sendEvent(dialog.get(), &change);
        QCOMPARE(dialog->TitleTextLabel()->text(), QStringLiteral("Vorlith Laboratory Services"));
    }

    // Web addresses reach the desktop; anything else does not. The dialog
    // stays open either way, and keys close nothing.
    void links_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("opened");
        for (const QString &kind : kKinds) {
            QTest::addRow("%s http", qPrintable(kind)) << kind << "http://lab.example/en" << true;
            QTest::addRow("%s https", qPrintable(kind)) << kind << "https://lab.example/en?a=1" << true;
            QTest::addRow("%s file", qPrintable(kind)) << kind << "file:///etc/passwd" << false;
            QTest::addRow("%s javascript", qPrintable(kind)) << kind << "javascript:alert(1)" << false;
            QTest::addRow("%s plain text", qPrintable(kind)) << kind << "call the lab" << false;
            // An empty value stands for a setting that is absent: links() then stores nothing for
            // English.
            QTest::addRow("%s missing", qPrintable(kind)) << kind << "" << false;
        }
    }
    void links()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(bool, opened);
        if (!value.isEmpty())
            Set(QStringLiteral("EN/") + LinkKey(kind), value);
        // The German link is stored in every row while English is the language under test. If a
        // dialog took another language's link, the "missing" row would record an opened address.
        Set(QStringLiteral("DE/") + LinkKey(kind), QStringLiteral("https://lab.example/de"));
        // Only the alert receives this pointer, so the comparison at the end can fail for that
        // kind alone. -1 means that no answer was given.
        int answer = -1;
        auto dialog = Build(kind, &answer);
        dialog->show();
        QTest::mouseClick(LinkButton(dialog.get(), kind), Qt::LeftButton);
        // Comparing whole lists also proves the count: an accepted address is opened exactly once,
        // a refused one not at all.
        QCOMPARE(m_links.opened, opened ? QList<QUrl>{QUrl(value)} : QList<QUrl>{});
        QVERIFY(dialog->isVisible());
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(dialog.get(), Qt::Key(key));
            // A focused child sees a key before the dialog does, so each key is sent to both.
            // Without a focus widget the dialog gets it a second time.
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.get(), Qt::Key(key));
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(answer, -1);
        dialog->hide();
    }

    // At 1.25 the drag band is 1000 x 37: a press inside it drags, one below
    // it does not; the check boxes' indicators are 20 pixels.
    void dragBand_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("drags");
        for (const QString &kind : kKinds) {
            // The band covers x 0 to 999 and y 0 to 36, so (999, 36) is its last pixel, while (40,
            // 37) and (1000, 10) are the first ones outside on each axis.
            QTest::addRow("%s band corner", qPrintable(kind)) << kind << QPoint(999, 36) << true;
            QTest::addRow("%s band start", qPrintable(kind)) << kind << QPoint(1, 1) << true;
            QTest::addRow("%s below", qPrintable(kind)) << kind << QPoint(40, 37) << false;
            QTest::addRow("%s right", qPrintable(kind)) << kind << QPoint(1000, 10) << false;
        }
    }
    void dragBand()
    {
        QFETCH(QString, kind);
        QFETCH(QPoint, press);
        QFETCH(bool, drags);
        gApp.UiScale = 1.25f;
        auto dialog = Build(kind);
        dialog->move(100, 100);
        dialog->show();
        // Read after show, because a window manager may place the window elsewhere than move()
        // asked.
        const QPoint start = dialog->pos();
        QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, press);
        // Built by hand to carry what a real drag carries: no button caused the event, but the
        // left one is held. The 30 by 20 step is given in both local and global coordinates, since
        // the window itself may move under the pointer.
        QMouseEvent move(QEvent::MouseMove, press + QPoint(30, 20), dialog->mapToGlobal(press + QPoint(30, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.get(), &move);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 20));
        QCOMPARE(dialog->pos() != start, drags);
        // Kinds without a check box skip this. Only the start of the style sheet is compared, so
        // the rules after the indicator size are free to differ.
        if (auto *box = dialog->findChild<QCheckBox *>())
            QVERIFY(box->styleSheet().startsWith(QStringLiteral("QCheckBox::indicator { width: 20px; height:20px;}")));
        dialog->hide();
    }

    // Sizes and places of the rows the issue of each form names.
    void geometry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<ExpectedGeometry>("expected");
        // The rectangles are written unscaled: this row at 1.5 names the same 604 x 259 as the
        // rows at 1.0, and geometry() hands the scale to CompareGeometry separately. A row lists
        // only some of a dialog's widgets.
        QTest::newRow("data EN 1.5") << "data" << int(LanguageEN) << 1.5f
                                     << ExpectedGeometry{QSize(604, 259),
                                                         {{"CloseButton", QRect(362, 202, 81, 26)},
                                                          {"textEdit", QRect(217, 30, 370, 132)}}};
        QTest::newRow("data HI takes English") << "data" << int(LanguageHI) << 1.0f
                                               << ExpectedGeometry{QSize(604, 259),
                                                                   {{"checkBox", QRect(220, 165, 367, 21)}}};
        QTest::newRow("consult HI") << "consult" << int(LanguageHI) << 1.0f
                                    << ExpectedGeometry{QSize(604, 259),
                                                        {{"checkBox", QRect(220, 185, 367, 21)},
                                                         {"CloseButton", QRect(381, 220, 81, 26)}}};
        QTest::newRow("service EN 1.5") << "service" << int(LanguageEN) << 1.5f
                                        << ExpectedGeometry{QSize(604, 259),
                                                            {{"CancelButton", QRect(376, 194, 75, 26)},
                                                             {"m_pTitleLabel", QRect(0, 0, 602, 30)}}};
        QTest::newRow("service BR") << "service" << int(LanguageBR) << 1.0f
                                    << ExpectedGeometry{QSize(604, 259),
                                                        {{"PixmapLabel", QRect(8, 40, 211, 217)},
                                                         {"GoToLabButton", QRect(220, 194, 210, 26)}}};
        QTest::newRow("alert EN") << "alert" << int(LanguageEN) << 1.0f
                                  << ExpectedGeometry{QSize(735, 257),
                                                      {{"TopDescLabel", QRect(222, 37, 487, 100)},
                                                       {"PhoneNoLabel", QRect(418, 148, 157, 20)},
                                                       {"AbortBtn", QRect(599, 201, 111, 26)}}};
        // The German alert is 10 taller than the English and French ones, 267 against 257.
        QTest::newRow("alert DE") << "alert" << int(LanguageDE) << 1.0f
                                  << ExpectedGeometry{QSize(735, 267),
                                                      {{"OrLabel", QRect(373, 165, 32, 16)},
                                                       {"ContinueBtn", QRect(402, 214, 150, 26)}}};
        QTest::newRow("alert FR") << "alert" << int(LanguageFR) << 1.0f
                                  << ExpectedGeometry{QSize(735, 257),
                                                      {{"GoToLabButton", QRect(222, 160, 220, 29)},
                                                       {"RiskLabel", QRect(285, 215, 150, 16)}}};
        // In German this dialog is 624 wide, 20 more than in English, yet its title label stays at
        // 604.
        QTest::newRow("raid DE") << "raid" << int(LanguageDE) << 1.0f
                                 << ExpectedGeometry{QSize(624, 259),
                                                     {{"m_pTitleLabel", QRect(0, 0, 604, 30)},
                                                      {"TopDescLabel", QRect(220, 36, 385, 90)}}};
        QTest::newRow("raid EN 1.25") << "raid" << int(LanguageEN) << 1.25f
                                      << ExpectedGeometry{QSize(604, 259),
                                                          {{"m_pTitleLabel", QRect(0, 0, 604, 30)},
                                                           {"CancelButton", QRect(376, 204, 75, 26)}}};
    }
    void geometry()
    {
        QFETCH(QString, kind);
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(ExpectedGeometry, expected);
        // Language and scale must be set before Build, so that the dialog is constructed with
        // them.
        UseLanguageAndScale(language, scale);
        auto dialog = Build(kind);
        CompareGeometry(dialog.get(), expected, scale);
        // The title text: 30 pixels times the scale, flat 30 in the data
        // and RAID offers.
        const bool flat = kind == QLatin1String("data") || kind == QLatin1String("raid");
        // Only rows with a scale above 1 can tell the two cases apart: at 1.5 the service dialog
        // expects ScaledBy(30, 1.5) and the data dialog a plain 30, while at 1.0 both come to 30.
        QCOMPARE(dialog->TitleTextLabel()->maximumHeight(), flat ? 30 : ScaledBy(30, scale));
    }

    // The service text: the installation's text, else the sentence with the
    // call line under it, else the sentence alone.
    void serviceText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("shown");
        const QString service = QStringLiteral("In these cases, we recommend Vorlith Lab Services.");
        const QString raid = QStringLiteral("Vorlith offers expert RAID data recovery services from its own data "
                                            "recovery lab. Click below to find out more.");
        // Each pair holds the kind and the built-in sentence that its dialog falls back to.
        for (const auto &row : {qMakePair(QStringLiteral("service"), service), qMakePair(QStringLiteral("raid"), raid)}) {
            const char *k = row.first == QLatin1String("raid") ? "raid" : "service";
            QTest::addRow("%s text wins", k) << row.first << "Our lab." << "0800 1" << "Our lab.";
            // The space before the line break belongs to the expected text; the comparison is
            // exact.
            QTest::addRow("%s call", k) << row.first << "" << "0800 1" << row.second + " \nCall Us: 0800 1";
            QTest::addRow("%s neither", k) << row.first << "" << "" << row.second;
        }
    }
    void serviceText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, call);
        QFETCH(QString, shown);
        const QString suffix = kind == QLatin1String("raid") ? QStringLiteral("ForRAID") : QString();
        SetLanguageFlags(LanguageDE);
        // Empty columns are stored as empty strings, not left out, so the rows also show that an
        // empty value counts as none.
        Set(QStringLiteral("DE/LabServiceText") + suffix, text);
        Set(QStringLiteral("DE/LabServiceCall") + suffix, call);
        // No row expects this text. It is there to show that a German dialog without its own text
        // uses the built-in sentence, not the English setting.
        Set(QStringLiteral("EN/LabServiceText") + suffix, QStringLiteral("English text"));
        auto dialog = Build(kind);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("ServiceCountryLabel"))->text(), shown);
    }

    // The alert's phone line, its link, and its answers: Continue 2, Abort
    // 1, a close without a button leaves -1.
    void alertAnswers_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("continue with phone") << "0800 555" << "ContinueBtn" << 2;
        QTest::newRow("abort without phone") << "" << "AbortBtn" << 1;
        // An empty button name means that the dialog is closed without a press, so the starting
        // value of -1 must survive.
        QTest::newRow("closed") << "0800 555" << "" << -1;
    }
    void alertAnswers()
    {
        QFETCH(QString, phone);
        QFETCH(QString, button);
        QFETCH(int, answer);
        // The frame colour compared below belongs to this theme, so it is set before the dialog is
        // constructed.
        gApp.Theme = ThemeVibrant;
        Set(QStringLiteral("EN/CallUsNo"), phone);
        Set(QStringLiteral("EN/LabServiceLink"), QStringLiteral("https://lab.example/service"));
        int given = -1;
        LabConsultDlgForBadSectorData dialog(PageScanResult, &given);
        QCOMPARE(dialog.OrLabel->text(), phone.isEmpty() ? QString() : QStringLiteral("or"));
        QCOMPARE(dialog.PhoneNoLabel->text(), phone);
        // The label may have no pixmap at all or a null one; both count as no picture, and the
        // pointer is tested first so that isNull() is not called through a null pointer.
        QCOMPARE(dialog.PhoneLabel->pixmap() && !dialog.PhoneLabel->pixmap()->isNull(), !phone.isEmpty());
        QVERIFY(dialog.TopDescLabel->text().contains(QStringLiteral("color:#ff0000;\">Warning: </span>")));
        QCOMPARE(BackgroundColour(dialog.m_pBackgroundFrame->styleSheet()), QColor("#596B9F"));
        // The link is pressed first and must leave the dialog open. The answer compared afterwards
        // therefore comes from the last step, the button or the close.
        ExecWith(dialog, [&] {
            QTest::mouseClick(dialog.GoToLabButton, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            // The caption is no control: Continue is pressed without it.
            QTest::mouseClick(dialog.RiskLabel, Qt::LeftButton);
            if (button.isEmpty())
                dialog.close();
            else
                QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        });
        QCOMPARE(m_links.opened, QList<QUrl>{QUrl(QStringLiteral("https://lab.example/service"))});
        QCOMPARE(given, answer);
    }

    // The course of an alert: a reader thread's failed reads beyond the
    // limit raise the real alert through a blocking connection; Continue
    // silences it for the scan, Abort stops it, a close asks again.
    void alertCourse()
    {
        // The reader has no parent, because moveToThread refuses an object that has one.
        FailingReader reader;
        QThread thread;
        reader.moveToThread(&thread);
        // With `this` as context the slot runs in the GUI thread, where widgets must live. The
        // blocking connection holds the reader until the dialog is over, so `answer` stays valid
        // and is filled in when the emit returns. It would deadlock if both objects lived in one
        // thread, hence the move before any read fails.
        connect(
            &reader, &FailingReader::BadSectorAlert, this,
            [this](int *answer) {
                ++m_alerts;
                LabConsultDlgForBadSectorData dialog(PageScanResult, answer);
                ExecWith(dialog, [&] {
                    if (m_press.isEmpty())
                        dialog.close();
                    else
                        dialog.findChild<QPushButton *>(m_press)->click();
                });
            },
            Qt::BlockingQueuedConnection);
        thread.start();
        // Clears the error count, the silence left by an earlier Continue and the stop request,
        // then marks a scan as running. The limit is not touched, so it holds over both scans.
        const auto newScan = [] {
            gApp.ReadErrorCount = 0;
            gApp.BadSectorNoAsk = 0;
            gApp.ScanStopRequested = 0;
            gApp.ScanRunning = 1;
        };
        // Runs `reads` failures on the reader's thread; true when stopped.
        const auto fail = [&](int reads) {
            // -1 means still running, 0 that all reads were made, 1 that the answer stopped them.
            // It is atomic because the reader's thread writes it while this one polls.
            std::atomic<int> stopped{-1};
            // The reader lives in another thread, so the call is queued there and returns at once.
            QMetaObject::invokeMethod(&reader, [&] { stopped = reader.FailReads(reads) ? 1 : 0; });
            // qWaitFor keeps this thread's events running, which the alert needs in order to open
            // here. A plain wait would deadlock: the reader would wait for the slot, and the slot
            // for this thread. After ten seconds the result is -1, which matches no expected
            // value.
            if (!QTest::qWaitFor([&] { return stopped >= 0; }, 10000))
                return -1;
            return int(stopped);
        };
        gApp.BadSectorLimit = 0;
        newScan();
        m_alerts = 0;
        m_press = QStringLiteral("ContinueBtn");
        // With the limit at 0, 2000 failures pass without a question. The next one, number 2001,
        // raises the alert, and after Continue 500 more stay silent.
        QCOMPARE(fail(2000), 0);
        QCOMPARE(m_alerts, 0);
        QCOMPARE(fail(1), 0);
        QCOMPARE(m_alerts, 1);
        QCOMPARE(fail(500), 0);
        QCOMPARE(m_alerts, 1);

        // The next scan asks again; a window-manager close asks at the next
        // test, Abort stops the scan.
        newScan();
        m_press.clear();
        // Failures 2001 and 2002 each ask, because a close leaves no answer that would silence the
        // next test: one alert from the first scan and two here make 3.
        QCOMPARE(fail(2002), 0);
        QCOMPARE(m_alerts, 3);
        m_press = QStringLiteral("AbortBtn");
        // The first of these ten failures asks for the fourth time, and Abort ends the run there,
        // so the other nine are not made.
        QCOMPARE(fail(10), 1);
        QCOMPARE(m_alerts, 4);
        QCOMPARE(int(gApp.ScanStopRequested), 1);
        QCOMPARE(int(gApp.ScanRunning), 0);
        // The thread must have ended before it leaves scope, since destroying a running QThread
        // aborts the program.
        thread.quit();
        QVERIFY(thread.wait(10000));
        newScan();
        // newScan marks a scan as running, so this has to be taken back after it to leave the
        // shared state idle for the tests that follow.
        gApp.ScanRunning = 0;
        gApp.ScanStopRequested = 0;
    }

    // Every dialog in each theme and in five languages, for a person to
    // look at; the strip shows its background and every caption fits.
    void pictures()
    {
        const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
        // Without the folder variable the test fails; it does not skip.
        QVERIFY(!folder.isEmpty());
        Set(QStringLiteral("EN/CallUsNo"), QStringLiteral("+1 800 555 0100"));
        Set(QStringLiteral("EN/LabServiceCall"), QStringLiteral("+1 800 555 0100"));
        Set(QStringLiteral("EN/LabServiceCallForRAID"), QStringLiteral("+1 800 555 0100"));
        const QList<QPair<int, const char *>> themes{
            {ThemeLight, "Light"}, {ThemeDark, "Dark"}, {ThemeVibrant, "Vibrant"}};
        for (const auto &theme : themes) {
            // Three themes, five languages and five kinds make 75 pictures. Theme and language are
            // set before each Build.
            for (int language : {int(LanguageEN), int(LanguageDE), int(LanguageFR), int(LanguageJA), int(LanguageHI)}) {
                gApp.Theme = quint8(theme.first);
                SetLanguageFlags(language);
                for (const QString &kind : kKinds) {
                    auto dialog = Build(kind);
                    // Only a dialog with a text field of this name gets the sample text; for the
                    // others findChild returns null.
                    if (auto *text = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit")))
                        text->setPlainText(QStringLiteral("\nWe also offer in-lab services.\n\nFor Free "
                                                          "Consultation\nCall Us: +1 800 555 0100"));
                    // The expected colour comes from the label's own style sheet, so the picture
                    // is checked against what the dialog asks for and needs no table of colours
                    // per theme.
                    const QColor strip = BackgroundColour(dialog->m_pTitleLabel->styleSheet());
                    CheckLabPicture(dialog.get(), folder,
                                       QStringLiteral("lab_%1_%2_%3")
                                           .arg(kind, QLatin1String(theme.second), LanguageCode(language)),
                                    strip);
                    dialog->hide();
                    // Stops at the first picture with a failure, since the checks inside
                    // CheckLabPicture cannot leave this function.
                    if (QTest::currentTestFailed())
                        return;
                }
            }
        }
    }
};

QTEST_MAIN(TestLabDialogs)
#include "tst_lab_dialogs.moc"
