/*
 * Defines the shared state object and converts between its language flags and language codes.
 */
#include "drive_monitor/MonitorState.h"

#include "ui/about_box/AboutBoxParts.h"

MonitorState gMonitor;

QString MonitorState::LanguageCode() const
{
    return aboutbox::LanguageCode(LanguageFlags);
}

void MonitorState::SetLanguage(const QString &code)
{
    aboutbox::SetLanguage(LanguageFlags, code);
}
