// Starting this program again as root, for the disks its user may not read:
// through pkexec, the one way up (nothing is setuid). The installed polkit
// actions (share/polkit-1/actions/example.salvorix.policy) name each
// program by its installed path, so that pkexec starts that program, and
// nothing else, with the display kept; a program no installed action names
// (one of the build tree) is started through env with the display named,
// under pkexec's own action. Either way the administrator's password is
// asked for by the desktop's polkit agent.
#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace platform {

// The folder polkit reads its actions from, whatever the prefix the
// programs were installed to.
QString PolkitActionFolder();

// Whether a .policy file in `folder` has an action whose
// org.freedesktop.policykit.exec.path is `program`.
bool PolkitActionNames(const QString &folder, const QString &program);

// pkexec's arguments that start `program` (an absolute path) as root: the
// program alone when `actionNamesIt`, else env with DISPLAY and XAUTHORITY
// of `environment`, then the program.
QStringList PkexecArguments(const QString &program, bool actionNamesIt, const QProcessEnvironment &environment);

// Runs pkexec for this program and watches it: Started once pkexec has
// handed over to the program (authorised; this copy may end then), Failed
// with a sentence when pkexec could not be found or started, or ended
// without starting it (the password not given, the request refused).
class AdministratorStart : public QObject
{
    Q_OBJECT
public:
    explicit AdministratorStart(QObject *parent = nullptr);

    // Starts pkexec (found on PATH) for `program`; false (Failed emitted
    // as well) when it could not be started.
    bool Start(const QString &program);
    // Start(QCoreApplication::applicationFilePath()).
    bool StartThisProgram();
    bool Waiting() const { return m_pid > 0; }
    // The command line pkexec was started with (tests, the log).
    QStringList Command() const { return m_command; }

signals:
    void Started();
    void Failed(const QString &why);

private:
    void Poll();
    void Fail(const QString &why);

    QTimer m_poll;
    qint64 m_pid = 0;
    QString m_program;
    QStringList m_command;
};

} // namespace platform
