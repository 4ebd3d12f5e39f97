/*
 * Launches a program through pkexec as a detached process and follows it by its name in /proc
 * until the outcome is known. Start picks the arguments from the installed polkit policies, keeps
 * the process id in m_pid and starts the timer; Poll then looks at that id every 200 ms. Both
 * outcomes stop the timer and set m_pid back to 0 before they emit, so a connected slot may call
 * Start again. The polling needs a running event loop in the object's thread.
 */
#include "platform/AdministratorStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtDebug>

namespace platform {

namespace {

const char kContext[] = "AdministratorStart";

// The name the kernel gives a process (its program's file name, at most
// 15 characters); empty once the process has ended.
QByteArray CommandNameOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return comm.readAll().trimmed();
}

// A process that ended but was not yet reaped still has a name.
bool Zombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The name stands in parentheses and may itself hold blanks or a ')', so the state letter is
    // looked for behind the last one: in "4711 (pkexec) Z 1" it is two characters after the ')'.
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}

} // namespace

QString PolkitActionFolder()
{
    return QStringLiteral("/usr/share/polkit-1/actions");
}

bool PolkitActionNames(const QString &folder, const QString &program)
{
    const QString wanted = QDir::cleanPath(program);
    const QString canonical = QFileInfo(program).canonicalFilePath();
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.policy")}, QDir::Files | QDir::Readable)) {
        QFile file(dir.filePath(name));
        // Policy files are a few kilobytes; a huge one is not read.
        if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        // Malformed XML also makes atEnd() true, so a broken policy file ends this loop and the
        // next file is tried.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("annotate")
                || xml.attributes().value(QLatin1String("key")) != QLatin1String("org.freedesktop.policykit.exec.path"))
                continue;
            const QString path = QDir::cleanPath(xml.readElementText().trimmed());
            // A path that does not exist has an empty canonical form. Without the isEmpty() test,
            // two different missing paths would count as equal.
            if (path == wanted || (!canonical.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical))
                return true;
        }
    }
    return false;
}

QStringList PkexecArguments(const QString &program, bool actionNamesIt, const QProcessEnvironment &environment)
{
    if (actionNamesIt)
        return {program};
    // pkexec hands on a reduced environment, so the display has to travel on the command line:
    // "env DISPLAY=:0 /path/program". Unset and empty variables are left out.
    QStringList arguments{QStringLiteral("env")};
    for (const char *name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"}) {
        const QString key = QLatin1String(name);
        if (environment.contains(key) && !environment.value(key).isEmpty())
            arguments << key + QLatin1Char('=') + environment.value(key);
    }
    arguments << program;
    return arguments;
}

AdministratorStart::AdministratorStart(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(200);
    connect(&m_poll, &QTimer::timeout, this, &AdministratorStart::Poll);
}

bool AdministratorStart::Start(const QString &program)
{
    // While one start is still being watched, a further call changes nothing and its program is
    // ignored.
    if (m_pid > 0)
        return true;
    m_program = program;
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        Fail(QCoreApplication::translate(kContext, "pkexec is not installed on this system: install the package "
                                                   "\"pkexec\" to start %1 as administrator.")
                 .arg(QFileInfo(program).fileName()));
        return false;
    }
    const QStringList arguments = PkexecArguments(
        program, PolkitActionNames(PolkitActionFolder(), program), QProcessEnvironment::systemEnvironment());
    m_command = QStringList{pkexec} + arguments;
    qint64 pid = 0;
    // A detached process sends no finished signal, so its id is the one handle Poll has on it.
    if (!QProcess::startDetached(pkexec, arguments, QDir::rootPath(), &pid) || pid <= 0) {
        Fail(QCoreApplication::translate(kContext, "pkexec could not be started."));
        return false;
    }
    qInfo().noquote() << QStringLiteral("started as administrator: %1").arg(m_command.join(QLatin1Char(' ')));
    m_pid = pid;
    m_poll.start();
    return true;
}

bool AdministratorStart::StartThisProgram()
{
    return Start(QCoreApplication::applicationFilePath());
}

void AdministratorStart::Poll()
{
    const QByteArray name = CommandNameOf(m_pid);
    // An ended process is tested first, because an empty name would otherwise pass the test below
    // as a handover.
    if (name.isEmpty() || Zombie(m_pid)) {
        Fail(QCoreApplication::translate(kContext, "%1 was not started as administrator: the password was not "
                                                   "given or the request was refused.")
                 .arg(QFileInfo(m_program).fileName()));
        return;
    }
    // pkexec hands over by starting the program (or env) in its place.
    if (name != "pkexec") {
        m_poll.stop();
        m_pid = 0;
        emit Started();
    }
}

// Start calls this too, so Failed can reach a directly connected slot before Start has returned
// false.
void AdministratorStart::Fail(const QString &why)
{
    m_poll.stop();
    m_pid = 0;
    emit Failed(why);
}

} // namespace platform
