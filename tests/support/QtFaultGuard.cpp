#include "QtFaultGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

// Generated from tests/support/qt_fault_messages.txt by tests/CMakeLists.txt.
const char *const kFaultMessages[] = {
#include "QtFaultMessages.inc"
};

QtMessageHandler gBelow = nullptr;

// Where Qt does not say which of its lines printed the message, the
// failure points here.
void Fail(const QByteArray &text, const char *file, int line)
{
    if (file)
        QTest::qFail(text.constData(), file, line);
    else
        QTest::qFail(text.constData(), __FILE__, __LINE__);
}

void FailOnFaultMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    gBelow(type, context, message);
    if (!IsQtFaultMessage(message))
        return;
    const QByteArray text = "Qt printed a message that means a broken look or wiring: " + message.toLocal8Bit();
    const char *file = context.file;
    const int line = context.line;
    // QtTest's results belong to the thread that runs the test functions.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        Fail(text, file, line);
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { Fail(text, nullptr, 0); },
                                  Qt::QueuedConnection);
}

// A modal dialog that waits for an answer nobody gives would hold the test
// until ctest's limit. Once a test function runs, a timer looks at the
// application's active modal widget: a dialog that stays open while an
// event loop waits for longer than ModalGuardLimitMs() fails the running test function, with
// its title and texts, and is closed so that the code that opened it goes
// on. Windows that show progress close themselves when their job ends and
// are left alone. Tests that expect a dialog answer it well within the limit
// (ModalAnswer.h and the like).
class ModalGuard : public QObject
{
public:
    explicit ModalGuard(QObject *parent) : QObject(parent)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(200);
        connect(timer, &QTimer::timeout, this, &ModalGuard::Look);
        timer->start();
    }

private:
    void Look()
    {
        // Dialogs wait for answers; a modal main window (the preview) shows
        // what it loads and is closed by the test that opened it. Outside a
        // nested event loop nothing can be waiting for an answer.
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible() || QThread::currentThread()->loopLevel() == 0 || ShowsProgress(modal)) {
            m_seen.clear();
            return;
        }
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
            return;
        }
        if (m_since.elapsed() < ModalGuardLimitMs())
            return;
        m_seen.clear();
        const QString what = ModalDialogDescription(modal);
        const QByteArray text = QStringLiteral("a modal dialog nobody answered stayed open for %1 s and was closed: %2")
                                    .arg(ModalGuardLimitMs() / 1000.0)
                                    .arg(what)
                                    .toLocal8Bit();
        if (QTest::currentTestFunction())
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        else
            qCritical("%s", text.constData());
        modal->reject();
        if (modal->isVisible())
            modal->close();
    }

    static bool ShowsProgress(const QWidget *modal)
    {
        for (const QWidget *child : modal->findChildren<QWidget *>()) {
            if (child->isVisible() &&
                (qobject_cast<const QProgressBar *>(child) ||
                 QString::fromLatin1(child->metaObject()->className()).contains(QLatin1String("Progress"))))
                return true;
        }
        return QString::fromLatin1(modal->metaObject()->className()).contains(QLatin1String("Progress"));
    }

    QPointer<QDialog> m_seen;
    QElapsedTimer m_since;
};

// QtTest puts its own message handler in place when it starts the test
// functions and passes nothing on to the handler it found, so the guard
// has to come after it. Every event the application delivers passes this
// filter; the first one while a test function runs (a widget sends one to
// itself as it is created, before anything can be styled or painted)
// stacks the guard on QtTest's handler, and the filter goes.
class GuardInstaller : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *, QEvent *) override
    {
        if (!m_done && QTest::currentTestFunction()) {
            m_done = true;
            gBelow = qInstallMessageHandler(FailOnFaultMessage);
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                new ModalGuard(QCoreApplication::instance());
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    bool m_done = false;
};

void StartGuard()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new GuardInstaller(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartGuard)

QStringList QtFaultMessages()
{
    QStringList texts;
    for (const char *text : kFaultMessages)
        texts << QString::fromUtf8(text);
    return texts;
}

bool IsQtFaultMessage(const QString &message)
{
    for (const char *text : kFaultMessages) {
        if (message.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

int ModalGuardLimitMs()
{
    // The guard's own test shortens the wait.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("SX_MODAL_GUARD_MS", &ok);
    return ok && ms > 0 ? ms : 10000;
}

QString ModalDialogDescription(const QWidget *modal)
{
    QStringList texts;
    if (auto *box = qobject_cast<const QMessageBox *>(modal)) {
        texts << box->text();
        if (!box->informativeText().isEmpty())
            texts << box->informativeText();
    }
    for (const QLabel *label : modal->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().trimmed().isEmpty() && !texts.contains(label->text()))
            texts << label->text();
    }
    QStringList buttons;
    for (const QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && !button->text().isEmpty())
            buttons << button->text();
    }
    QString description = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                          modal->windowTitle());
    if (!texts.isEmpty())
        description += QStringLiteral(", text: \"%1\"").arg(texts.join(QStringLiteral(" | ")));
    if (!buttons.isEmpty())
        description += QStringLiteral(", buttons: %1").arg(buttons.join(QStringLiteral(", ")));
    return description;
}
