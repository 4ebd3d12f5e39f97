// What the preview roads leave behind, for the page's preview tests.
#pragma once

#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QStringList>

// The preview's files left in the private temporary folder.
inline QStringList LeftPreviewFiles()
{
    return QDir(platform::PrivateTempFolder()).entryList({QStringLiteral("*Scanned*"), QStringLiteral("ConvertedFile.*")},
                                                         QDir::Files);
}
