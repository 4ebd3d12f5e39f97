// The HTML manual installed with the programs: one page per program
// (<prefix>/share/doc/salvorix/manual/<page>.html) with a section per help
// topic, the section's id being the topic's anchor. Help buttons open it
// through the desktop (platform::Links()).
#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// share/doc/salvorix/manual beside the bin folder of an installed program,
// else "manual" in the program folder itself (a build folder).
QString ManualDirOf(const QString &programDir);
// ManualDirOf(Paths().ApplicationDir()).
QString ManualDir();

// The local address of `page`.html at `anchor`; empty when the manual has
// no such page on this system.
QUrl ManualPageUrl(const QString &page, const QString &anchor);

// What the user reads when the manual's page is missing.
QString ManualMissingText();

} // namespace platform
