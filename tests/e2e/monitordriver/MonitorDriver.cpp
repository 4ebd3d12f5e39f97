// Drives the unmodified drive monitor the way a user does, in one of two
// passes (SX_MONITOR_PASS):
//
// "first": the main window awaited, the disk whose drive-bar entry shows
// SX_MONITOR_MODEL picked from the opened list, "SMART Status" pressed, the
// wait strip awaited until it goes, the attribute table written out (id,
// the hidden attribute name, raw value; one row a line, tab-separated) and
// the screen kept, "Save Report" with the file picker answered, the opened
// report awaited, "Screenshot" with the picker answered, then the menu's
// "Settings": the alarm box on, the two thresholds typed, the tray box on,
// OK; the window closed with "Yes".
//
// "again": the main window awaited, "Settings" opened and what it shows
// logged (unit, alarm, thresholds, tray), the tray box off, OK; with
// SX_MONITOR_SCAN the disk of that model picked, "Scan Disk", "Scan", the
// end's message logged and taken; then the disk picked again, "Clone Disk", the disk showing SX_MONITOR_TARGET picked as the
// destination, "Clone", the question's "Start", the end's message logged and
// taken; closed with "Yes".
//
// Settings come from the environment:
//   SX_MONITOR_PASS      "first" or "again"
//   SX_MONITOR_MODEL     the model the disk's drive-bar entry shows
//   SX_MONITOR_REPORT    the report file to save (first pass)
//   SX_MONITOR_OPENED    the file the stand-in opener writes when it is asked
//                        to open the report (first pass)
//   SX_MONITOR_GRAPH     the SMART page's picture to save (first pass)
//   SX_MONITOR_ROWS      where the attribute table goes (first pass)
//   SX_MONITOR_PAGE      the screen picture of the filled SMART page
//   SX_MONITOR_WARNING   the warning threshold to type (first pass)
//   SX_MONITOR_SHUTDOWN  the shutdown threshold to type (first pass)
//   SX_MONITOR_TARGET    the model of the clone's destination (second pass)
//   SX_MONITOR_SCAN      the model of the disk to scan (second pass; none: no scan)
//   SX_MONITOR_LOG       the step log
//   SX_MONITOR_SHOT      the screen picture kept when a step times out
#include "RoadSteps.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGenericPlugin>
#include <QMenu>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>

namespace {

using namespace road;

QWidget *MainWindow()
{
    return ByName(QStringLiteral("m_pMainWindow"));
}

QWidget *SettingsWindow()
{
    return ByName(QStringLiteral("m_pSettingswgt"));
}

// The shown widget of that name in one window (the main window and the
// settings window have buttons of the same names).
template<typename T>
T *In(QWidget *window, const char *name)
{
    return window ? ByName<T>(QLatin1String(name), window) : nullptr;
}

template<typename T = QWidget>
T *InMain(const char *name)
{
    return In<T>(MainWindow(), name);
}

template<typename T = QWidget>
T *InSettings(const char *name)
{
    return In<T>(SettingsWindow(), name);
}

// The wait strip ("Please wait. Getting SMART information...") is gone.
bool StripGone()
{
    QWidget *window = MainWindow();
    auto *strip = window ? window->findChild<QFrame *>(QStringLiteral("GifFrame")) : nullptr;
    return strip && !strip->isVisible();
}

// Where a user clicks a check box: its indicator.
void ClickCheckBox(QCheckBox *box)
{
    if (!box)
        return;
    QStyleOptionButton option;
    option.initFrom(box);
    Click(box, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
}

// The whole text of a spin box replaced by `value`, typed.
void TypeInto(QSpinBox *box, const QString &value)
{
    if (!box)
        return;
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, value);
}

class MonitorDriver : public StepDriver
{
public:
    MonitorDriver() : StepDriver(Env("SX_MONITOR_LOG"), Env("SX_MONITOR_SHOT"))
    {
        m_model = Env("SX_MONITOR_MODEL");
        m_report = Env("SX_MONITOR_REPORT");
        m_opened = Env("SX_MONITOR_OPENED");
        m_graph = Env("SX_MONITOR_GRAPH");
        m_rows = Env("SX_MONITOR_ROWS");
        m_page = Env("SX_MONITOR_PAGE");
        m_warning = Env("SX_MONITOR_WARNING");
        m_shutdown = Env("SX_MONITOR_SHUTDOWN");
        m_target = Env("SX_MONITOR_TARGET");
        m_scan = Env("SX_MONITOR_SCAN");
        const bool again = Env("SX_MONITOR_PASS") == QLatin1String("again");
        if (again) {
            MainWindowSteps();
            SettingsOpenSteps();
            SettingsAgainSteps();
            if (!m_scan.isEmpty())
                ScanSteps();
            CloneSteps();
        } else {
            MainWindowSteps();
            SmartPageSteps();
            ReportSteps();
            SettingsOpenSteps();
            SettingsFirstSteps();
        }
        CloseSteps();
        Start();
        Log(QStringLiteral("driver loaded; pass %1, disk \"%2\"").arg(again ? "again" : "first", m_model));
    }

private:
    static constexpr int kWait = 90000;

    void Add(const QString &what, std::function<bool()> ready, std::function<void()> act,
             std::function<void()> nudge = {}, int timeoutMs = kWait)
    {
        m_steps.push_back({what, timeoutMs, std::move(ready), std::move(act), std::move(nudge)});
    }

    static int EntryOf(const QString &model)
    {
        auto *bar = InMain<QComboBox>("DriveCombobox");
        return bar ? bar->findText(model, Qt::MatchContains) : -1;
    }
    int ModelEntry() const { return EntryOf(m_model); }

    // The list opened by a click (it opens at once), entry `target` reached
    // with the arrow keys and taken with Return.
    void Pick(QComboBox *box, int target)
    {
        if (!box || target < 0)
            return;
        if (!box->view()->isVisible())
            Click(box);
        QAbstractItemView *list = box->view();
        int row = list->currentIndex().row();
        Log(QStringLiteral("%1: %2 entries; picking %3").arg(box->objectName()).arg(box->count()).arg(box->itemText(target)));
        for (; row < target; ++row)
            QTest::keyClick(list, Qt::Key_Down);
        for (; row > target; --row)
            QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    }
    void PickDisk(const QString &model) { Pick(InMain<QComboBox>("DriveCombobox"), EntryOf(model)); }

    // The drive bar's disk of `model` picked, then the navigation button
    // pressed; picked again should a drive-list refresh (another disk coming
    // or going) have chosen another entry meanwhile.
    void PickDiskSteps(const QString &model, const char *button, const QString &page)
    {
        Add(QStringLiteral("the drive bar listing \"%1\"").arg(model),
            [model]() { return !SettingsWindow() && StripGone() && EntryOf(model) >= 0; },
            [this, model]() { PickDisk(model); });
        Add(QStringLiteral("the disk picked, its read shown, \"%1\"").arg(page),
            [model, button]() {
                auto *bar = InMain<QComboBox>("DriveCombobox");
                return bar && !bar->view()->isVisible() && bar->currentIndex() == EntryOf(model) && StripGone()
                       && InMain<QAbstractButton>(button);
            },
            [button]() { Click(InMain<QAbstractButton>(button)); },
            [this, model]() {
                auto *bar = InMain<QComboBox>("DriveCombobox");
                if (!QApplication::activeModalWidget() && bar && bar->currentIndex() != EntryOf(model))
                    PickDisk(model);
            });
    }

    // The message window of a page's end, shown with its OK.
    static QWidget *EndMessage()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("InfoDialog") && Shown(w) && In<QAbstractButton>(w, "OkButton"))
                return w;
        return nullptr;
    }
    // Its texts logged after `what`, its OK pressed.
    void TakeEndMessage(const QString &what)
    {
        QWidget *box = EndMessage();
        auto *first = box->findChild<QLabel *>(QStringLiteral("label"));
        auto *second = box->findChild<QLabel *>(QStringLiteral("label_2"));
        Log(QStringLiteral("%1: %2 %3").arg(what, first ? first->text() : QString(), second ? second->text() : QString()));
        Click(In<QAbstractButton>(box, "OkButton"));
    }

    void MainWindowSteps()
    {
        // A disk the system refuses even to root (a container) brings the
        // start-up's word about it, over the main window.
        const auto word = []() -> QWidget * {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("InfoDialog") && w->isVisible())
                    return w;
            return nullptr;
        };
        Add(QStringLiteral("the main window, and the start-up's word taken if it has one"),
            [word]() {
                QWidget *main = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("m_pMainWindow") && w->isVisible())
                        main = w;
                if (!main)
                    return false;
                QWidget *info = word();
                return info ? ByName<QAbstractButton>(QStringLiteral("OkButton"), info) != nullptr : Shown(main);
            },
            [this, word]() {
                if (QWidget *info = word()) {
                    QStringList texts;
                    for (QLabel *label : info->findChildren<QLabel *>())
                        if (!label->text().isEmpty())
                            texts << label->text();
                    Log(QStringLiteral("start-up word: ") + texts.join(QLatin1Char(' ')));
                    Click(ByName<QAbstractButton>(QStringLiteral("OkButton"), info));
                }
            });
        Add(QStringLiteral("the main window, its wait strip gone"),
            [word]() { return !word() && InMain<QComboBox>("DriveCombobox") && StripGone(); }, {});
    }

    void SmartPageSteps()
    {
        PickDiskSteps(m_model, "m_pSmartStatusButton", QStringLiteral("SMART Status"));
        // The table of this disk's read, the strip gone.
        Add(QStringLiteral("the SMART page filled, the wait strip gone"),
            []() {
                auto *table = InMain<QTreeWidget>("AttributeTree");
                auto *button = InMain<QAbstractButton>("ReportSaveButton");
                return table && table->topLevelItemCount() > 0 && StripGone() && button && button->isEnabled();
            },
            [this]() {
                auto *table = InMain<QTreeWidget>("AttributeTree");
                QFile rows(m_rows);
                if (rows.open(QIODevice::WriteOnly | QIODevice::Text)) {
                    for (int i = 0; i < table->topLevelItemCount(); ++i) {
                        const QTreeWidgetItem *row = table->topLevelItem(i);
                        rows.write(QStringLiteral("%1\t%2\t%3\t%4\n")
                                       .arg(row->text(0), row->text(7), row->text(6), row->text(2))
                                       .toUtf8());
                    }
                }
                auto *result = InMain<QLabel>("SmartResultLabel");
                Log(QStringLiteral("SMART page: %1 rows, result \"%2\"")
                        .arg(table->topLevelItemCount())
                        .arg(result ? result->text() : QString()));
                if (!m_page.isEmpty() && QGuiApplication::primaryScreen()->grabWindow(0).save(m_page))
                    Log(QStringLiteral("the SMART page kept at ") + m_page);
                Click(InMain<QAbstractButton>("ReportSaveButton"));
            });
    }

    void ReportSteps()
    {
        Add(QStringLiteral("the report's file picker"), &PickerReady, [this]() { TypeIntoPicker(m_report); });
        Add(QStringLiteral("the report written and opened"),
            [this]() { return !Picker() && QFileInfo(m_report).size() > 0 && QFileInfo::exists(m_opened); },
            [this]() {
                QFile opened(m_opened);
                opened.open(QIODevice::ReadOnly);
                Log(QStringLiteral("opened: ") + QString::fromUtf8(opened.readAll()).trimmed());
                Click(InMain<QAbstractButton>("ScreenshotButton"));
            },
            TypeIfOpen(m_report));
        Add(QStringLiteral("the picture's file picker"), &PickerReady, [this]() { TypeIntoPicker(m_graph); });
        Add(QStringLiteral("the picture written"), [this]() { return !Picker() && QFileInfo(m_graph).size() > 0; },
            [this]() { Log(QStringLiteral("picture: ") + m_graph); }, TypeIfOpen(m_graph));
    }

    // The tool row's menu opened, its "Settings" entry clicked.
    void SettingsOpenSteps()
    {
        Add(QStringLiteral("the tool row's menu button"),
            []() {
                auto *button = InMain<QAbstractButton>("m_pMenuButton");
                return button && button->isEnabled() && StripGone();
            },
            []() { Click(InMain<QAbstractButton>("m_pMenuButton")); });
        const auto settingsEntry = []() -> std::pair<QMenu *, QAction *> {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *menu = qobject_cast<QMenu *>(w);
                if (!menu || !Shown(menu))
                    continue;
                for (QAction *action : menu->actions())
                    if (Plain(action->text()) == QLatin1String("Settings") && action->isEnabled())
                        return {menu, action};
            }
            return {nullptr, nullptr};
        };
        Add(QStringLiteral("the menu's \"Settings\""), [settingsEntry]() { return settingsEntry().first != nullptr; },
            [settingsEntry]() {
                const auto entry = settingsEntry();
                if (entry.first)
                    Click(entry.first, entry.first->actionGeometry(entry.second).center());
            },
            // Pressed again when no menu came, but never behind a drive-list
            // refresh's wait: the menu may be open behind it.
            []() {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (qobject_cast<QMenu *>(w) && w->isVisible())
                        return;
                if (!QApplication::activeModalWidget())
                    Click(InMain<QAbstractButton>("m_pMenuButton"));
            });
        Add(QStringLiteral("the settings window"), []() { return InSettings<QAbstractButton>("OkButton") != nullptr; },
            [this]() {
                auto *unit = InSettings<QComboBox>("degreeComboBox");
                auto *alarm = InSettings<QCheckBox>("WarningTemp");
                auto *tray = InSettings<QCheckBox>("TrayChkBox");
                auto *warning = InSettings<QSpinBox>("WarningSpinBox");
                auto *shutdown = InSettings<QSpinBox>("ShutDownSpinBox");
                Log(QStringLiteral("settings shown: unit %1, alarm %2, warning %3, shutdown %4, tray %5")
                        .arg(unit ? unit->currentText() : QString())
                        .arg(alarm && alarm->isChecked())
                        .arg(warning ? warning->value() : -1)
                        .arg(shutdown ? shutdown->value() : -1)
                        .arg(tray && tray->isChecked()));
            });
    }

    void SettingsFirstSteps()
    {
        Add(QStringLiteral("the alarm box on"), []() { return InSettings<QCheckBox>("WarningTemp") != nullptr; },
            []() {
                auto *alarm = InSettings<QCheckBox>("WarningTemp");
                if (!alarm->isChecked())
                    ClickCheckBox(alarm);
            });
        Add(QStringLiteral("the thresholds open to typing"),
            []() {
                auto *alarm = InSettings<QCheckBox>("WarningTemp");
                auto *warning = InSettings<QSpinBox>("WarningSpinBox");
                auto *shutdown = InSettings<QSpinBox>("ShutDownSpinBox");
                return alarm && alarm->isChecked() && warning && warning->isEnabled() && shutdown
                       && shutdown->isEnabled();
            },
            [this]() {
                TypeInto(InSettings<QSpinBox>("WarningSpinBox"), m_warning);
                TypeInto(InSettings<QSpinBox>("ShutDownSpinBox"), m_shutdown);
                auto *tray = InSettings<QCheckBox>("TrayChkBox");
                if (tray && !tray->isChecked())
                    ClickCheckBox(tray);
            });
        Add(QStringLiteral("the thresholds and the tray box taken, OK"),
            [this]() {
                auto *warning = InSettings<QSpinBox>("WarningSpinBox");
                auto *shutdown = InSettings<QSpinBox>("ShutDownSpinBox");
                auto *tray = InSettings<QCheckBox>("TrayChkBox");
                return warning && QString::number(warning->value()) == m_warning && shutdown
                       && QString::number(shutdown->value()) == m_shutdown && tray && tray->isChecked();
            },
            []() { Click(InSettings<QAbstractButton>("OkButton")); });
    }

    void SettingsAgainSteps()
    {
        Add(QStringLiteral("the tray box off"), []() { return InSettings<QCheckBox>("TrayChkBox") != nullptr; },
            []() {
                auto *tray = InSettings<QCheckBox>("TrayChkBox");
                if (tray->isChecked())
                    ClickCheckBox(tray);
            });
        Add(QStringLiteral("the tray box off, OK"),
            []() {
                auto *tray = InSettings<QCheckBox>("TrayChkBox");
                return tray && !tray->isChecked();
            },
            []() { Click(InSettings<QAbstractButton>("OkButton")); });
    }

    // Clone Disk from the drive bar's disk onto the one showing
    // SX_MONITOR_TARGET, its question's Start, its end's message taken.
    void CloneSteps()
    {
        PickDiskSteps(m_model, "m_pCloneDiskButton", QStringLiteral("Clone Disk"));
        const auto destination = []() { return InMain<QComboBox>("DestinationComboBox"); };
        const auto targetEntry = [this, destination]() {
            QComboBox *box = destination();
            return box ? box->findText(m_target, Qt::MatchContains) : -1;
        };
        // Leaving the Scan Disk page asks first.
        const auto leaveYes = []() { return In<QAbstractButton>(ByName(QStringLiteral("ScanSwitchWgt")), "YesButton"); };
        Add(QStringLiteral("the clone page, the leave question answered \"Yes\" if asked"),
            [leaveYes, targetEntry]() { return leaveYes() || targetEntry() > 0; },
            [leaveYes]() { Click(leaveYes()); });
        Add(QStringLiteral("the clone page listing \"%1\"").arg(m_target),
            [targetEntry]() { return targetEntry() > 0; },
            [this, destination, targetEntry]() { Pick(destination(), targetEntry()); });
        Add(QStringLiteral("the destination picked, \"Clone\""),
            [destination, targetEntry]() {
                QComboBox *box = destination();
                auto *clone = InMain<QAbstractButton>("CloneButton");
                return box && !box->view()->isVisible() && box->currentIndex() == targetEntry() && clone
                       && clone->isEnabled();
            },
            []() { Click(InMain<QAbstractButton>("CloneButton")); });
        Add(QStringLiteral("the clone question, \"Start\""),
            []() { return In<QAbstractButton>(ByName(QStringLiteral("CloningWarningDialog")), "StartButton") != nullptr; },
            []() { Click(In<QAbstractButton>(ByName(QStringLiteral("CloningWarningDialog")), "StartButton")); });
        Add(QStringLiteral("the clone's end"), []() { return EndMessage() != nullptr; },
            [this]() { TakeEndMessage(QStringLiteral("clone")); }, {}, 5 * kWait);
    }

    // Scan Disk of the disk showing SX_MONITOR_SCAN (the surface scan is the
    // page's first choice), "Scan", the end's message taken.
    void ScanSteps()
    {
        PickDiskSteps(m_scan, "m_pScanDiskButton", QStringLiteral("Scan Disk"));
        Add(QStringLiteral("the scan page, \"Scan\""),
            []() {
                auto *scan = InMain<QAbstractButton>("ScanButton");
                return scan && scan->isEnabled() && ByName(QStringLiteral("m_pScanDiskwgt")) ;
            },
            []() { Click(InMain<QAbstractButton>("ScanButton")); });
        Add(QStringLiteral("the scan's end"), []() { return EndMessage() != nullptr; },
            [this]() { TakeEndMessage(QStringLiteral("scan")); }, {}, 5 * kWait);
    }

    void CloseSteps()
    {
        Add(QStringLiteral("the main window's close button"),
            []() { return !SettingsWindow() && StripGone() && InMain<QAbstractButton>("CloseButton"); },
            [this]() {
                Log(QStringLiteral("closing"));
                Click(InMain<QAbstractButton>("CloseButton"));
            });
        Add(QStringLiteral("the exit question, \"Yes\""),
            []() {
                QWidget *question = ByName(QStringLiteral("m_pCloseWgt"));
                return question && ByName<QAbstractButton>(QStringLiteral("YesButton"), question);
            },
            []() {
                Click(ByName<QAbstractButton>(QStringLiteral("YesButton"), ByName(QStringLiteral("m_pCloseWgt"))));
            });
        Add(QStringLiteral("the program's end"), []() { return false; }, {});
    }

    QString m_model;
    QString m_report;
    QString m_opened;
    QString m_graph;
    QString m_rows;
    QString m_page;
    QString m_warning;
    QString m_shutdown;
    QString m_target;
    QString m_scan;
};

} // namespace

class MonitorDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "monitordriver.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("monitordriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new MonitorDriver;
    }
};

#include "MonitorDriver.moc"
