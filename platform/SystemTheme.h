// The desktop's light or dark preference, as the Windows value
// "AppsUseLightTheme" gives it: 1 light, 0 dark.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

// The desktop portal's "color-scheme" (1 prefers dark, 2 prefers light) on
// the session bus, or on the bus at `busAddress` when one is given; no bus,
// no portal, no answer within a second or no preference reads as missing.
std::optional<quint32> AppsUseLightTheme(const QString &busAddress = QString());

// The portal's value in that form: 1 gives 0, 2 gives 1, others nothing.
std::optional<quint32> AppsUseLightThemeFromColorScheme(quint32 colorScheme);

} // namespace platform
