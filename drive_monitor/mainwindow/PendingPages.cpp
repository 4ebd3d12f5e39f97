#include "drive_monitor/mainwindow/PendingPages.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/mainwindow/LanguageSwitch.h"
#include "drive_monitor/mainwindow/PageLabels.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *NamedLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    QLabel *label = monitorpage::FormLabel(parent, name);
    label->setText(text);
    return label;
}

QLabel *NotAvailableLabel(QWidget *parent)
{
    QLabel *label = NamedLabel(parent, "NotAvailableLbl", NotAvailableYetText());
    label->setWordWrap(true);
    return label;
}

} // namespace

QString NotAvailableYetText()
{
    return QCoreApplication::translate("MainWindow", "This function is not available yet.");
}

std::function<QWidget *(QWidget *)> Settings::UpdateCheckerFactory;

Settings::Settings()
{
    setObjectName(QStringLiteral("m_pSettingsWgt"));
    setWindowFlags(Qt::FramelessWindowHint);
    monitorpage::SetWhiteBackground(this);
    NotAvailableLbl = NotAvailableLabel(this);
    auto button = [this](const char *name, const QString &text) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    OkButton = button("OkButton", tr("OK"));
    CloseButton = button("CloseButton", QString());
    HelpButton = button("HelpButton", QString());
    HelpButton->setToolTip(tr("View Spindlewarde help document"));
    UpdateButton = button("UpdateButton", QString());
    UpdateButton->setToolTip(tr("Check for Updates"));
    LanguageButton = button("LanguageButton", QString());
    LanguageButton->setToolTip(tr("Languages"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NotAvailableLbl);
    for (QPushButton *each : {LanguageButton, UpdateButton, HelpButton, OkButton, CloseButton})
        layout->addWidget(each);
    connect(HelpButton, &QPushButton::clicked, this, &Settings::OnOpenSettingsHelp);
    connect(UpdateButton, &QPushButton::clicked, this, &Settings::OnCheckUpdate);
    CreateLanguageMenu();
}

Settings::~Settings() = default;

void Settings::CreateLanguageMenu()
{
    using Slot = void (Settings::*)();
    struct Entry
    {
        const char *text;
        Slot slot;
    };
    static const Entry kEntries[] = {
        {QT_TR_NOOP("English"), &Settings::OnChangeEnglishLanguage},
        {QT_TR_NOOP("German"), &Settings::OnChangeGermanLanguage},
        {QT_TR_NOOP("French"), &Settings::OnChangeFrenchLanguage},
        {QT_TR_NOOP("Italian"), &Settings::OnChangeItalianLanguage},
        {QT_TR_NOOP("Spanish"), &Settings::OnChangeSpanishLanguage},
        {QT_TR_NOOP("Japanese"), &Settings::OnChangeJapneaseLanguage},
        {QT_TR_NOOP("Chinese"), &Settings::OnChangeChineaseLanguage},
        {QT_TR_NOOP("Korean"), &Settings::OnChangeKoreanLanguage},
        {QT_TR_NOOP("Dutch"), &Settings::OnChangeDutchLanguage},
        {QT_TR_NOOP("Portuguese Brazil"), &Settings::OnChangeBrazilLanguage},
        {QT_TR_NOOP("Hindi"), &Settings::OnChangeHindiLanguage},
    };
    LanguageMenu = new QMenu(this);
    for (const Entry &entry : kEntries) {
        QAction *action = LanguageMenu->addAction(tr(entry.text));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, entry.slot);
        LanguageEntries << action;
    }
    MarkLanguageEntry(LanguageEntries);
    LanguageButton->setMenu(LanguageMenu);
}

void Settings::OnChangeEnglishLanguage() { SwitchMonitorLanguage(0, LanguageEntries); }
void Settings::OnChangeGermanLanguage() { SwitchMonitorLanguage(1, LanguageEntries); }
void Settings::OnChangeFrenchLanguage() { SwitchMonitorLanguage(2, LanguageEntries); }
void Settings::OnChangeItalianLanguage() { SwitchMonitorLanguage(3, LanguageEntries); }
void Settings::OnChangeSpanishLanguage() { SwitchMonitorLanguage(4, LanguageEntries); }
void Settings::OnChangeJapneaseLanguage() { SwitchMonitorLanguage(5, LanguageEntries); }
void Settings::OnChangeChineaseLanguage() { SwitchMonitorLanguage(6, LanguageEntries); }
void Settings::OnChangeKoreanLanguage() { SwitchMonitorLanguage(7, LanguageEntries); }
void Settings::OnChangeDutchLanguage() { SwitchMonitorLanguage(8, LanguageEntries); }
void Settings::OnChangeBrazilLanguage() { SwitchMonitorLanguage(9, LanguageEntries); }
void Settings::OnChangeHindiLanguage() { SwitchMonitorLanguage(10, LanguageEntries); }

void Settings::OnOpenSettingsHelp()
{
    if (HelpButton->isVisible())
        OpenMonitorHelp(QStringLiteral("getting-familiar-with-settings"));
}

void Settings::OnCheckUpdate()
{
    if (gMonitor.ManualUpdateCheck)
        return;
    gMonitor.ManualUpdateCheck = true;
    CheckUpdate();
}

void Settings::CheckUpdate()
{
    if (!UpdateCheckerFactory) {
        // Cleared before the message: the check is over once the user reads it.
        gMonitor.ManualUpdateCheck = false;
        ShowSmallMessageDlg(tr("The update check is not available yet."), 1);
        return;
    }
    QWidget *checker = UpdateCheckerFactory(this);
    UpdateCheckDlg = checker;
    if (checker) {
        const QRect around = gMonitor.SplashGeometry;
        checker->move(around.x() + (around.width() - checker->width()) / 2,
                      around.y() + (around.height() - checker->height()) / 2);
        checker->hide();
    }
}
