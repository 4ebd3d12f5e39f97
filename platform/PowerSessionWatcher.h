// Resume from sleep and changes of the user's session (lock, unlock, the
// session becoming active or inactive again), as logind announces them on
// the system bus.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusConnection;

namespace platform {

class PowerSessionWatcher : public QObject
{
    Q_OBJECT
public:
    // Listens on `bus` (the system bus in the program): logind's
    // PrepareForSleep, and Lock, Unlock and the Active property of this
    // process's session. No bus or no logind: no events, no error.
    explicit PowerSessionWatcher(const QDBusConnection &bus, QObject *parent = nullptr);
    ~PowerSessionWatcher() override;

    // The session's object path; empty when logind did not name one.
    QString SessionPath() const { return m_sessionPath; }

signals:
    void Resumed();
    void SessionChanged();

private slots:
    void OnPrepareForSleep(bool starting);
    void OnSessionSignal();
    void OnPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    QString m_sessionPath;
};

} // namespace platform
