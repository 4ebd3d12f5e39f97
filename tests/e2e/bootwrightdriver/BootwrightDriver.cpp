// Drives the unmodified Bootwright through one recovery drive the way a
// user does: the stick picked in the drive list, "Create Recovery Drive",
// OK in the confirmation, a close of the window while the stick is being
// written (which must be refused), the wait for "Process completed", then
// Cancel, which starts the main program and ends Bootwright.
//
// Qt loads it as a generic plugin before the first window. It works from a
// timer: each step waits for its widget by object name (with a limit that
// only stops a program that hangs) and its click is queued after the
// driver's own poll. A run that ends with another sentence fails the road
// at once with that sentence.
//
// Settings come from the environment:
//   SX_BOOT_STICK  words of the stick's text in the drive list
//   SX_BOOT_LOG    the step log
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <unistd.h>
#include <vector>

namespace {

QString Env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

bool Shown(const QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    const QWindow *window = w->window()->windowHandle();
    return window && window->isExposed();
}

template<typename T = QWidget>
T *ByName(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        T *typed = qobject_cast<T *>(w);
        if (typed && w->objectName() == name && Shown(w))
            return typed;
    }
    return nullptr;
}

// The button of that name in the window of that class.
QAbstractButton *ButtonIn(const char *windowClass, const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (button && button->objectName() == name && button->isEnabled() && Shown(button)
            && button->window()->inherits(windowClass))
            return button;
    }
    return nullptr;
}

void Click(QWidget *w)
{
    if (w)
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

struct Step
{
    QString what;
    int timeoutMs;
    std::function<bool()> ready;
    std::function<void()> act;
};

class BootwrightDriver : public QObject
{
public:
    BootwrightDriver()
    {
        m_stick = Env("SX_BOOT_STICK");
        m_log.setFileName(Env("SX_BOOT_LOG"));
        m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        BuildSteps();
        connect(&m_poll, &QTimer::timeout, this, &BootwrightDriver::Poll);
        m_poll.start(50);
        m_clock.start();
        m_stepClock.start();
        Log(QStringLiteral("driver loaded; stick \"%1\"").arg(m_stick));
    }

private:
    void Log(const QString &line)
    {
        m_log.write(QStringLiteral("[%1 ms] %2\n").arg(m_clock.elapsed(), 6).arg(line).toUtf8());
        m_log.flush();
    }

    void Fail(const QString &why)
    {
        Log(QStringLiteral("FAIL: ") + why);
        m_log.close();
        ::_exit(3);
    }

    int StickItem() const
    {
        auto *list = ByName<QComboBox>(QStringLiteral("DiskComboBox"));
        for (int i = 0; list && i < list->count(); ++i) {
            if (list->itemText(i).contains(m_stick))
                return i;
        }
        return -1;
    }

    static QString Status()
    {
        auto *status = ByName<QLabel>(QStringLiteral("label_2"));
        return status ? status->text() : QString();
    }

    void BuildSteps()
    {
        const int wait = 120000;
        m_steps.push_back({QStringLiteral("the stick in the drive list"), wait, [this] { return StickItem() >= 0; },
                           [this] { ByName<QComboBox>(QStringLiteral("DiskComboBox"))->setCurrentIndex(StickItem()); }});
        m_steps.push_back({QStringLiteral("\"Create Recovery Drive\""), wait,
                           [] { return ButtonIn("QCreateBootable", QStringLiteral("CreateBootable")) != nullptr; },
                           [] { Click(ButtonIn("QCreateBootable", QStringLiteral("CreateBootable"))); }});
        m_steps.push_back({QStringLiteral("OK in the confirmation"), wait,
                           [] { return ButtonIn("WarningClass", QStringLiteral("OkButton")) != nullptr; },
                           [] { Click(ButtonIn("WarningClass", QStringLiteral("OkButton"))); }});
        // While the boot files go onto the stick the window stays.
        m_steps.push_back({QStringLiteral("the stick being written (60 %)"), 1200000,
                           [] {
                               auto *bar = ByName<QProgressBar>(QStringLiteral("progressBar"));
                               return bar && bar->value() == 60;
                           },
                           [this] {
                               if (Status().startsWith(QLatin1String("Process completed"))) {
                                   Log(QStringLiteral("the run ended before the close could be tried"));
                                   return;
                               }
                               QWidget *window = ByName(QStringLiteral("progressBar"))->window();
                               if (window->close() || !window->isVisible())
                                   Fail(QStringLiteral("the window closed while the stick was being written"));
                               Log(QStringLiteral("close while writing: refused"));
                           }});
        // Downloading half a gigabyte and writing it to the stick.
        m_steps.push_back({QStringLiteral("\"Process completed\""), 1200000,
                           [this] {
                               const QString text = Status();
                               if (text.startsWith(QLatin1String("Process completed"))) {
                                   Log(QStringLiteral("status: ") + text);
                                   return true;
                               }
                               // Back to Ready with another sentence: the run failed.
                               if (ButtonIn("QCreateBootable", QStringLiteral("CreateBootable")) && !text.isEmpty()
                                   && !text.startsWith(QLatin1String("Please wait")))
                                   Fail(QStringLiteral("the run ended with: ") + text);
                               return false;
                           },
                           {}});
        m_steps.push_back({QStringLiteral("Cancel"), wait,
                           [] { return ButtonIn("QCreateBootable", QStringLiteral("CancelButton")) != nullptr; },
                           [] { Click(ButtonIn("QCreateBootable", QStringLiteral("CancelButton"))); }});
    }

    void Poll()
    {
        if (m_actPending || m_index >= m_steps.size())
            return;
        const Step &step = m_steps[m_index];
        if (step.ready()) {
            Log(QStringLiteral("step %1 ready after %2 ms: %3").arg(m_index + 1).arg(m_stepClock.elapsed()).arg(step.what));
            std::function<void()> act = step.act;
            ++m_index;
            m_stepClock.restart();
            if (act) {
                m_actPending = true;
                QTimer::singleShot(0, this, [this, act] {
                    m_actPending = false;
                    act();
                });
            }
            return;
        }
        if (m_stepClock.elapsed() > step.timeoutMs)
            Fail(QStringLiteral("step %1 timed out after %2 ms: %3").arg(m_index + 1).arg(step.timeoutMs).arg(step.what));
    }

    QString m_stick;
    QFile m_log;
    QTimer m_poll;
    QElapsedTimer m_clock;
    QElapsedTimer m_stepClock;
    std::vector<Step> m_steps;
    size_t m_index = 0;
    bool m_actPending = false;
};

} // namespace

class BootwrightDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "bootwrightdriver.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("bootwrightdriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new BootwrightDriver;
    }
};

#include "BootwrightDriver.moc"
