// What the road drivers share: finding what a user sees (by object name,
// by visible text, the file picker), acting on it with QTest events, and the
// step runner that waits for each step's widget and queues its action.
//
// A driver is a Qt generic plugin that the unmodified program loads before
// its first window. It works from a timer, which also fires inside nested
// modal loops: each step waits for its widget (with a limit that only stops
// a program that hangs), and its action is queued after the driver's own
// poll, because a click may open a modal dialog that does not return until
// the dialog closes. Windows count once they are exposed (no window manager
// runs, so nothing is ever activated). A step that times out logs every
// shown window, keeps a picture of the screen and ends the program with 3.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWindow>

#include <functional>
#include <unistd.h>

namespace road {

inline QString Env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Shown to a user: visible, its window exposed on the screen, and not behind
// an application-modal dialog (the drive-list refresh's wait, a question):
// the driver's events would reach such a widget, a user's clicks do not.
inline bool Shown(const QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->windowModality() == Qt::ApplicationModal && modal != w->window() && !modal->isAncestorOf(w))
        return false;
    const QWindow *window = w->window()->windowHandle();
    return window && window->isExposed();
}

template<typename T = QWidget>
T *ByName(const QString &name, const QWidget *inside = nullptr)
{
    for (QWidget *w : QApplication::allWidgets()) {
        T *typed = qobject_cast<T *>(w);
        if (typed && w->objectName() == name && Shown(w) && (!inside || inside->isAncestorOf(w)))
            return typed;
    }
    return nullptr;
}

inline QString Plain(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

// An enabled button that shows `text`, inside `inside` when given.
inline QAbstractButton *Button(const QString &text, const QWidget *inside = nullptr)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (button && button->isEnabled() && Shown(button) && Plain(button->text()) == text
            && (!inside || inside->isAncestorOf(button)))
            return button;
    }
    return nullptr;
}

// A label whose text holds `text`; labels that paint their text
// themselves (shortened to their width) give it as their accessible name.
inline QLabel *LabelWith(const QString &text)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *label = qobject_cast<QLabel *>(w);
        if (label && Shown(label) && (label->text().contains(text) || label->accessibleName().contains(text)))
            return label;
    }
    return nullptr;
}

// The window that shows `text` in a label or a text box (the question
// dialogs write their heading and body into a read-only text box).
inline QWidget *WindowWith(const QString &text)
{
    if (QLabel *label = LabelWith(text))
        return label->window();
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<QTextEdit *>(w);
        if (box && Shown(box) && box->toPlainText().contains(text))
            return box->window();
    }
    return nullptr;
}

template<typename T>
T *AncestorOf(QWidget *w)
{
    for (QWidget *up = w ? w->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (T *typed = qobject_cast<T *>(up))
            return typed;
    }
    return nullptr;
}

inline void Click(QWidget *w, QPoint at = QPoint())
{
    if (w)
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

inline QFileDialog *Picker()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (dialog && Shown(dialog))
            return dialog;
    }
    return nullptr;
}

struct Step
{
    QString what;
    int timeoutMs;
    std::function<bool()> ready;
    std::function<void()> act;
    // Called while not ready, nudgeMs apart: a click the program was
    // too busy to act on is given again, but not so soon that a late answer
    // to the first click and the repeat undo each other.
    std::function<void()> nudge;
    // The nudge's interval: shorter for a nudge that only answers what is
    // shown (the questions on the way out), which a repeat cannot undo.
    int nudgeMs = 5000;
};

// The shown file picker answered with `path`, as a user types it.
inline void TypeIntoPicker(const QString &path)
{
    QFileDialog *picker = Picker();
    auto *edit = picker ? picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit)
        return;
    edit->clear();
    QTest::keyClicks(edit, path);
    QTest::keyClick(edit, Qt::Key_Return);
}

inline bool PickerReady()
{
    QFileDialog *picker = Picker();
    return picker && picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}
inline std::function<void()> TypeIfOpen(const QString &path)
{
    return [path]() {
        if (Picker())
            TypeIntoPicker(path);
    };
}

// Runs the steps in order, one poll every 50 ms, writing each into the log.
//
// A step's readiness is judged only once the program has finished handling
// the driver's last action: a handler that keeps the window painting
// (QCoreApplication::processEvents while it lists rows or hands a check
// down) lets the poll's timer fire inside it, where the next step may look
// ready (the status line cleared, the rows half listed) while the page still
// refuses input, and an action given then is dropped. A modal dialog or menu
// that the action opens runs an event loop of its own, one level deeper:
// there the steps go on, since the dialog is what they answer. A deeper
// loop with no modal dialog or menu shown is the handler's own wait (a
// listing's sort on a worker thread): the program is still handling.
class StepDriver : public QObject
{
public:
    StepDriver(const QString &logPath, const QString &shotPath) : m_shot(shotPath)
    {
        m_log.setFileName(logPath);
        m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        m_clock.start();
        m_stepClock.start();
    }

protected:
    // Begins polling once the steps are built.
    void Start()
    {
        connect(&m_poll, &QTimer::timeout, this, &StepDriver::Poll);
        m_poll.start(50);
        m_stepClock.restart();
    }

    void Log(const QString &line)
    {
        const QString text = QStringLiteral("[%1 ms] %2\n").arg(m_clock.elapsed(), 6).arg(line);
        m_log.write(text.toUtf8());
        m_log.flush();
    }

    // A picture of the windows on the screen for a person to judge, kept as
    // <name>.png in the folder SX_ROAD_SHOTS (nothing when it is unset):
    // every shown window painted anew, then the screen around them grabbed.
    void Shoot(const QString &name)
    {
        const QString folder = Env("SX_ROAD_SHOTS");
        QScreen *screen = QGuiApplication::primaryScreen();
        if (folder.isEmpty() || !screen)
            return;
        QRect area;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const QWindow *window = w->windowHandle();
            if (!w->isVisible() || !window || !window->isExposed())
                continue;
            w->repaint();
            area |= w->frameGeometry();
        }
        area = area.adjusted(-8, -8, 8, 8).intersected(screen->geometry());
        if (area.isEmpty())
            return;
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        const bool kept = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
        Log((kept ? QStringLiteral("picture kept at ") : QStringLiteral("picture NOT kept at ")) + path);
    }

    void Fail(const QString &why)
    {
        Log(QStringLiteral("FAIL: ") + why);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                Log(QStringLiteral("  shown: %1 \"%2\" \"%3\" exposed=%4")
                        .arg(QLatin1String(w->metaObject()->className()), w->objectName(), w->windowTitle())
                        .arg(Shown(w)));
        }
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            if (!m_shot.isEmpty() && screen->grabWindow(0).save(m_shot))
                Log(QStringLiteral("screen kept at ") + m_shot);
        }
        m_log.close();
        ::_exit(3);
    }

    QVector<Step> m_steps;

private:
    void Poll()
    {
        if (m_actPending)
            return;
        if (m_index >= m_steps.size())
            return;
        const Step &step = m_steps[m_index];
        if (Handling()) {
            if (m_stepClock.elapsed() > step.timeoutMs)
                Fail(QStringLiteral("step %1 timed out after %2 ms while the program handled the action before it: %3")
                         .arg(m_index + 1)
                         .arg(step.timeoutMs)
                         .arg(step.what));
            return;
        }
        if (step.ready()) {
            Log(QStringLiteral("step %1 ready after %2 ms: %3").arg(m_index + 1).arg(m_stepClock.elapsed()).arg(step.what));
            std::function<void()> act = step.act;
            ++m_index;
            m_stepClock.restart();
            m_lastNudge = 0;
            if (act) {
                m_actPending = true;
                QTimer::singleShot(0, this, [this, act]() {
                    m_actPending = false;
                    Acting(act);
                });
            }
            return;
        }
        if (step.nudge && m_stepClock.elapsed() - m_lastNudge > step.nudgeMs) {
            m_lastNudge = m_stepClock.elapsed();
            if (step.nudgeMs >= 5000)
                Log(QStringLiteral("  nudge: ") + step.what);
            // Queued like an action: a press that opens a menu or a dialog
            // does not return while it is open, and a timer's slot is not
            // called again before it has returned.
            std::function<void()> nudge = step.nudge;
            m_actPending = true;
            QTimer::singleShot(0, this, [this, nudge]() {
                m_actPending = false;
                Acting(nudge);
            });
            return;
        }
        if (m_stepClock.elapsed() > step.timeoutMs)
            Fail(QStringLiteral("step %1 timed out after %2 ms: %3").arg(m_index + 1).arg(step.timeoutMs).arg(step.what));
    }

    // Whether this poll runs inside the program's handling of an action.
    bool Handling() const
    {
        if (m_acting.isEmpty())
            return false;
        if (QThread::currentThread()->loopLevel() <= m_acting.last())
            return true;
        return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    }

    // Runs an action, noting the event-loop level it runs at while it runs.
    void Acting(const std::function<void()> &action)
    {
        m_acting.push_back(QThread::currentThread()->loopLevel());
        action();
        m_acting.pop_back();
    }

    QString m_shot;
    QFile m_log;
    // The event-loop levels of the actions still running, innermost last.
    QVector<int> m_acting;
    int m_index = 0;
    bool m_actPending = false;
    qint64 m_lastNudge = 0;
    QTimer m_poll;
    QElapsedTimer m_clock;
    QElapsedTimer m_stepClock;
};

} // namespace road
