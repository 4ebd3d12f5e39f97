// What the button tests of both repair programs share: settings kept in
// memory for the whole run, the desktop's light palette kept to come back
// to after each row, a row's start under a light or a dark desktop, and a
// small stand-in file for the program's list.
#pragma once

#include "ButtonLooks.h"
#include "FakePlatform.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QPalette>
#include <QString>

#include <memory>

class RepairProgramLooks
{
public:
    // From initTestCase, after the program's fonts.
    void Begin()
    {
        m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        m_light = QApplication::palette();
    }
    // From cleanup: the desktop's light palette again.
    void RestoreDesktop() const { QApplication::setPalette(m_light); }
    // A row's start: the desktop's palette, then the program's own, and a
    // fresh program record at `scale`.
    void StartProgram(bool dark, float scale) const
    {
        QApplication::setPalette(dark ? buttonlooks::DarkDesktopPalette() : m_light);
        UseRepairProgramPalette();
        gRepairProgram = RepairProgram();
        gRepairProgram.Scale = scale;
    }

private:
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    QPalette m_light;
};

// A file holding `bytes` at `path`, the stand-in a list page shows; false
// when it could not be written whole.
inline bool WriteStandInFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
