// The guards every test program carries (QtFaultGuard.h): a test function
// during which Qt prints a message of the list fails, whatever thread
// printed it; other messages pass. A modal dialog nobody answers fails the
// test function and is closed; one answered in time, or a window showing
// progress, does not. Each case runs in a child process of this program,
// whose probe test object prints the message or opens the dialog.
#include "QtFaultGuard.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

// What the child process runs: one function per way to print.
class GuardProbe : public QObject
{
    Q_OBJECT

private slots:
    void brokenSheet()
    {
        QLabel label(QStringLiteral("text"));
        label.setStyleSheet(QStringLiteral("QLabel {color: #FFFFFF;}}"));
        label.grab();
    }
    void missingSignal()
    {
        QObject parent;
        auto *child = new QObject(&parent);
        QObject::connect(child, SIGNAL(noSuchSignal()), &parent, SLOT(deleteLater()));
    }
    void secondLayout()
    {
        QWidget widget;
        new QVBoxLayout(&widget);
        widget.setLayout(new QVBoxLayout);
    }
    void painterWithoutDevice()
    {
        QWidget widget;
        QPainter painter;
        painter.setPen(Qt::red);
    }
    void faultInWorkerThread()
    {
        QObject anchor;
        new QObject(&anchor);
        QThread *worker = QThread::create([] {
            QObject a;
            QObject::connect(&a, SIGNAL(noSuchSignal()), &a, SLOT(deleteLater()));
        });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        // The failure reaches the test through the event loop; it was
        // posted before the thread ended.
        QCoreApplication::processEvents();
    }
    void ordinaryWarning()
    {
        QWidget widget;
        qWarning("an ordinary warning");
    }
    void acceptedSheet()
    {
        QLabel label(QStringLiteral("text"));
        label.setStyleSheet(QStringLiteral("QLabel {color: #FFFFFF;}"));
        label.grab();
    }
    void unansweredMessageBox()
    {
        QMessageBox::warning(nullptr, QStringLiteral("Scan stopped"), QStringLiteral("The disk went away."));
    }
    void answeredMessageBox()
    {
        QTimer::singleShot(300, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        QMessageBox::question(nullptr, QStringLiteral("Overwrite"), QStringLiteral("Replace the file?"));
    }
    void progressWindow()
    {
        QDialog dialog;
        new QProgressBar(&dialog);
        QTimer::singleShot(3000, &dialog, &QDialog::accept);
        dialog.exec();
    }
};

class TestQtFaultGuard : public QObject
{
    Q_OBJECT

private slots:
    void listIsRead();
    void probe_data();
    void probe();
    void modalProbe_data();
    void modalProbe();
};

void TestQtFaultGuard::listIsRead()
{
    QFile file(SourceDir() + QStringLiteral("/tests/support/qt_fault_messages.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList expected;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            expected << QString::fromUtf8(line);
    }
    QCOMPARE(QtFaultMessages(), expected);
    QVERIFY(expected.contains(QStringLiteral("Could not parse stylesheet")));
    QVERIFY(IsQtFaultMessage(QStringLiteral("Could not parse stylesheet of object QLabel(0x1)")));
    QVERIFY(!IsQtFaultMessage(QStringLiteral("This plugin does not support raise()")));
}

// Runs the probe's `function` in a child process of this program, with the
// dialog guard's wait set to `limitMs` (0: the guard's own); its output, and
// in `exitCode` its exit code (-1 when it did not end normally).
static QString RunProbe(const QString &function, int limitMs, int *exitCode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SX_FAULT_GUARD_PROBE"), QStringLiteral("1"));
    if (limitMs > 0)
        environment.insert(QStringLiteral("SX_MODAL_GUARD_MS"), QString::number(limitMs));
    else
        environment.remove(QStringLiteral("SX_MODAL_GUARD_MS"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {function});
    const bool ended = child.waitForFinished(120000);
    *exitCode = ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    const QString output = QString::fromLocal8Bit(child.readAll());
    return ended ? output : QStringLiteral("the probe did not end within 120 s\n") + output;
}

void TestQtFaultGuard::probe_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("message");
    QTest::newRow("style sheet Qt drops") << "brokenSheet" << true << "Could not parse stylesheet";
    QTest::newRow("connection to a missing signal") << "missingSignal" << true << "QObject::connect";
    QTest::newRow("second layout") << "secondLayout" << true << "QWidget::setLayout";
    QTest::newRow("painter without device") << "painterWithoutDevice" << true << "QPainter::";
    QTest::newRow("from a worker thread") << "faultInWorkerThread" << true << "QObject::connect";
    QTest::newRow("ordinary warning") << "ordinaryWarning" << false << "";
    QTest::newRow("accepted sheet") << "acceptedSheet" << false << "";
}

void TestQtFaultGuard::modalProbe_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("failure");
    // The limit every test has, once.
    QTest::newRow("message box nobody answers")
        << "unansweredMessageBox" << 0
        << "a modal dialog nobody answered stayed open for 10 s and was closed: QMessageBox \"Scan stopped\", "
           "text: \"The disk went away.\"";
    QTest::newRow("message box answered in time") << "answeredMessageBox" << 2000 << "";
    QTest::newRow("window showing progress") << "progressWindow" << 500 << "";
}

void TestQtFaultGuard::modalProbe()
{
    QFETCH(QString, function);
    QFETCH(int, limitMs);
    QFETCH(QString, failure);
    int exitCode = -1;
    QElapsedTimer clock;
    clock.start();
    const QString output = RunProbe(function, limitMs, &exitCode);
    qInfo("%s ended after %.1f s", qPrintable(function), clock.elapsed() / 1000.0);
    QVERIFY2((exitCode != 0) == !failure.isEmpty(), qPrintable(output));
    if (!failure.isEmpty())
        QVERIFY2(output.contains(QStringLiteral("FAIL!  : GuardProbe::%1() ").arg(function) + failure),
                 qPrintable(output));
}

void TestQtFaultGuard::probe()
{
    QFETCH(QString, function);
    QFETCH(bool, fails);
    QFETCH(QString, message);
    int exitCode = -1;
    const QString output = RunProbe(function, 0, &exitCode);
    QVERIFY2((exitCode != 0) == fails, qPrintable(output));
    if (fails) {
        const QString failure = QStringLiteral("FAIL!  : GuardProbe::%1() Qt printed a message that means a broken "
                                               "look or wiring: ")
                                    .arg(function);
        QVERIFY2(output.contains(failure + message), qPrintable(output));
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("SX_FAULT_GUARD_PROBE")) {
        GuardProbe probe;
        return QTest::qExec(&probe, argc, argv);
    }
    TestQtFaultGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_fault_guard.moc"
