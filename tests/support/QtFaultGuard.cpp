#include "QtFaultGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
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
