// Watches the unmodified Healthwisp for its road and acts where a user
// would: every warning that comes on the screen is logged with its class
// and disk line; with SX_NOTIFIER_CLONE set, "Clone Disk" of the health
// warning is pressed; when the tray menu opens (the road right-clicks the
// icon through XTEST) its entries are logged and, with SX_NOTIFIER_EXIT
// set, "Exit" is chosen.
//
// Qt loads it as a generic plugin when the application starts. It works
// from a timer and only reads widgets and presses what the user would.
//
// Settings come from the environment:
//   SX_NOTIFIER_LOG    the log ("shown <class> <disk line>", "menu <entries>")
//   SX_NOTIFIER_CLONE  non-empty: press "Clone Disk" of the health warning
//   SX_NOTIFIER_EXIT   non-empty: choose "Exit" in the tray menu
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

QString Env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

bool Exposed(const QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    const QWindow *window = w->windowHandle();
    return window && window->isExposed();
}

class NotifierDriver : public QObject
{
    Q_OBJECT
public:
    NotifierDriver() : m_log(Env("SX_NOTIFIER_LOG"))
    {
        m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        connect(&m_poll, &QTimer::timeout, this, &NotifierDriver::Poll);
        m_poll.start(100);
    }

private:
    void Log(const QString &line)
    {
        m_log.write(line.toUtf8() + '\n');
        m_log.flush();
    }

    void Poll()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const QString kind = QString::fromLatin1(top->metaObject()->className());
            if (qobject_cast<QDialog *>(top)) {
                if (!Exposed(top)) {
                    m_shown.remove(top);
                    continue;
                }
                if (m_shown.contains(top))
                    continue;
                m_shown.insert(top);
                const auto *line = top->findChild<QLabel *>(QStringLiteral("MediaNameLabel"));
                Log(QStringLiteral("shown %1 %2").arg(kind, line ? line->text() : QString()));
                if (kind == QLatin1String("HealthWarning") && !Env("SX_NOTIFIER_CLONE").isEmpty()) {
                    auto *clone = top->findChild<QAbstractButton *>(QStringLiteral("CloneButton"));
                    // After this poll: the press may hide the dialog at once.
                    QTimer::singleShot(0, clone, [clone] { QTest::mouseClick(clone, Qt::LeftButton); });
                    Log(QStringLiteral("pressed Clone Disk"));
                }
            } else if (auto *menu = qobject_cast<QMenu *>(top)) {
                if (!Exposed(menu)) {
                    m_menuSeen.remove(menu);
                    continue;
                }
                if (m_menuSeen.contains(menu))
                    continue;
                m_menuSeen.insert(menu);
                QStringList entries;
                QAction *exit = nullptr;
                for (QAction *action : menu->actions()) {
                    if (action->isSeparator())
                        continue;
                    entries << action->text();
                    if (action->text() == QLatin1String("Exit"))
                        exit = action;
                }
                Log(QStringLiteral("menu %1").arg(entries.join(QStringLiteral(" | "))));
                if (exit && !Env("SX_NOTIFIER_EXIT").isEmpty()) {
                    Log(QStringLiteral("chose Exit"));
                    QTimer::singleShot(0, menu, [menu, exit] {
                        menu->hide();
                        exit->trigger();
                    });
                }
            }
        }
    }

    QFile m_log;
    QTimer m_poll;
    QSet<QWidget *> m_shown;
    QSet<QWidget *> m_menuSeen;
};

} // namespace

class NotifierDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "notifierdriver.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("notifierdriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new NotifierDriver;
    }
};

#include "NotifierDriver.moc"
