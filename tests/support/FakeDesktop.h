// Fakes of the desktop-facing platform services: the computer as a test
// describes it, and a recorder of the links handed to the desktop.
#pragma once

#include "platform/LinkOpener.h"
#include "platform/SystemInfo.h"

#include <QList>
#include <QUrl>

namespace fakes {

class FakeSystemInfo final : public platform::SystemInfo
{
public:
    QString name = QStringLiteral("Test System 1");
    QString version = QStringLiteral("1.0");
    QString computer = QStringLiteral("testhost");
    quint32 windowsBuild = 0;
    QString SystemName() const override { return name; }
    QString SystemVersion() const override { return version; }
    QString ComputerName() const override { return computer; }
    quint32 WindowsBuild() const override { return windowsBuild; }
};

// Every address handed to the desktop, in order; the desktop takes them
// all, or, with `accepts` false, has no program for any of them.
class RecordingLinkOpener final : public platform::LinkOpener
{
public:
    QList<QUrl> opened;
    bool accepts = true;
    bool Open(const QUrl &url) override
    {
        opened << url;
        return accepts;
    }
};

} // namespace fakes
