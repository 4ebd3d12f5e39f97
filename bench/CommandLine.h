// The command lines of the bench programs: options that take a value
// ("--out DIR") and switches ("--keep-work"), then the files; "--" ends
// the options.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

struct CommandLine
{
    QMap<QString, QString> values; // option -> its value
    QStringList switches;          // the switches given
    QStringList files;
    QString error; // empty when the line was understood
};

inline CommandLine ParseCommandLine(const QStringList &args, const QStringList &valueOptions,
                                   const QStringList &switchOptions = {})
{
    CommandLine line;
    bool options = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && valueOptions.contains(a)) {
            if (i + 1 >= args.size()) {
                line.error = a + QStringLiteral(" needs a value");
                return line;
            }
            line.values[a] = args.at(++i);
        } else if (options && switchOptions.contains(a)) {
            line.switches << a;
        } else if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            line.error = QStringLiteral("unknown option ") + a;
            return line;
        } else {
            line.files << a;
        }
    }
    return line;
}
