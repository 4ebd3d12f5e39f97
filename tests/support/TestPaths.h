// Where tests find the source tree. ctest passes it in the environment rather
// than compiling it in, so test objects do not depend on the clone's folder
// (and ccache hits across clones).
#pragma once

#include <QString>
#include <QtGlobal>

inline QString SourceDir()
{
    return qEnvironmentVariable("SX_SOURCE_DIR");
}

inline QString FixtureScript(const QString &name)
{
    return SourceDir() + QStringLiteral("/tests/fixtures/") + name;
}
