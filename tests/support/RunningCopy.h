// What the one-instance tests of the programs share: a running copy of a
// built program started with a runtime folder, settings and no display of
// the test's own, and a closer of the message box a refused start shows.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

// Closes the next message box that opens and keeps its text.
class BoxCloser : public QObject
{
public:
    QString text;
    explicit BoxCloser(QObject *parent) : QObject(parent) { startTimer(20); }

protected:
    void timerEvent(QTimerEvent *) override
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->done(QMessageBox::Ok);
        }
    }
};

// `dir`/run, the owner's alone, becomes XDG_RUNTIME_DIR of this test and of
// the programs it starts, so that the one-instance locks of copies other
// tests run never meet these; false when it could not be made.
inline bool UseOwnRuntimeFolder(const QString &dir)
{
    const QString runtime = dir + QStringLiteral("/run");
    if (!QDir().mkpath(runtime))
        return false;
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    return true;
}

// The environment of a program a test starts as the running copy:
// offscreen, without a display, its settings below `dir`/config.
inline QProcessEnvironment RunningCopyEnvironment(const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}
