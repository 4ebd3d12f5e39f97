// A translation catalogue with one text, compiled by Qt's lrelease, for the
// tests of which catalogue a program installs and which one wins.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QString>

namespace fakes {

inline bool WriteCatalogue(const QString &qmPath, const QString &context, const QString &source,
                           const QString &translation)
{
    const QString tsPath = qmPath + QStringLiteral(".ts");
    QFile ts(tsPath);
    if (!QDir().mkpath(QFileInfo(qmPath).path()) || !ts.open(QIODevice::WriteOnly))
        return false;
    ts.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                            "<TS version=\"2.1\"><context><name>%1</name><message>"
                            "<source>%2</source><translation>%3</translation>"
                            "</message></context></TS>\n")
                 .arg(context.toHtmlEscaped(), source.toHtmlEscaped(), translation.toHtmlEscaped())
                 .toUtf8());
    ts.close();
    const QString lrelease = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    const int code = QProcess::execute(lrelease, {QStringLiteral("-silent"), tsPath, QStringLiteral("-qm"), qmPath});
    QFile::remove(tsPath);
    return code == 0 && QFileInfo::exists(qmPath);
}

} // namespace fakes
