// A translation catalogue with one text or a few, compiled by Qt's lrelease, for the
// tests of which catalogue a program installs and which one wins.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLibraryInfo>
#include <QProcess>
#include <QString>

namespace fakes {

struct CatalogueText
{
    QString context, source, translation;
};

// A catalogue of several texts.
inline bool WriteCatalogue(const QString &qmPath, const QList<CatalogueText> &texts)
{
    const QString tsPath = qmPath + QStringLiteral(".ts");
    QFile ts(tsPath);
    if (!QDir().mkpath(QFileInfo(qmPath).path()) || !ts.open(QIODevice::WriteOnly))
        return false;
    QString body;
    for (const CatalogueText &text : texts)
        body += QStringLiteral("<context><name>%1</name><message><source>%2</source><translation>%3</translation>"
                               "</message></context>")
                    .arg(text.context.toHtmlEscaped(), text.source.toHtmlEscaped(), text.translation.toHtmlEscaped());
    ts.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">%1</TS>\n")
                 .arg(body)
                 .toUtf8());
    ts.close();
    const QString lrelease = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    const int code = QProcess::execute(lrelease, {QStringLiteral("-silent"), tsPath, QStringLiteral("-qm"), qmPath});
    QFile::remove(tsPath);
    return code == 0 && QFileInfo::exists(qmPath);
}

inline bool WriteCatalogue(const QString &qmPath, const QString &context, const QString &source,
                           const QString &translation)
{
    return WriteCatalogue(qmPath, QList<CatalogueText>{{context, source, translation}});
}

} // namespace fakes
