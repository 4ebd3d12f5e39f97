/*
 * Registers Roboto as the substitute for each listed family that the font database lacks; a family
 * already present, compared without regard to case, is left alone.
 */
#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace platform {

void InstallFontSubstitutes()
{
    const QStringList families = QFontDatabase().families();
    for (const char *name : {"Segoe UI", "Segoe UI Semibold", "Segoe UI Light", "Segoe UI Semilight", "Helvetica Neue"}) {
        const QString family = QLatin1String(name);
        if (!families.contains(family, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, QStringLiteral("Roboto"));
    }
}

} // namespace platform
