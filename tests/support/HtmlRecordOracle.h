// node's reading of the records of the HTML lists: the script between the
// templates run as JavaScript, and its `dirs` array split into the fields
// of each folder.
#pragma once

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// The records between the head and the tail, run by node after
// "var dirs=[],i=0;"; `dirs` as JSON, or an empty array when node failed.
inline QJsonArray NodeDirs(const QByteArray &records)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("records.js"));
    file.open(QIODevice::WriteOnly);
    file.write(records);
    file.close();
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral("-e"),
                QStringLiteral("const vm=require('vm'),fs=require('fs');const c={};"
                               "vm.runInNewContext('var dirs=[],i=0;'+fs.readFileSync(process.argv[1],'utf8'),c);"
                               "process.stdout.write(JSON.stringify(c.dirs));"),
                file.fileName()});
    if (!node.waitForFinished(-1) || node.exitCode() != 0) {
        qWarning() << node.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(node.readAllStandardOutput()).array();
}

inline bool HasNode()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty();
}

// The fields of each record: folder fields, the file rows' fields and the
// subfolder text.
struct DecodedFolder
{
    QStringList folder;
    QList<QStringList> files;
    double total = 0;
    QString subfolders;
};

// A name field as the lists' script shows it: %2A, %5C and %25 are "*",
// "\\" and "%" again (done here as the script does it, not by the program's
// own code).
inline QString PlainField(const QString &field)
{
    QString out;
    for (int i = 0; i < field.size(); ++i) {
        const QString code = field.mid(i + 1, 2);
        if (field[i] == QLatin1Char('%') && (code == "2A" || code == "5C" || code == "25")) {
            out += code == "2A" ? QStringLiteral("*") : code == "5C" ? QStringLiteral("\\") : QStringLiteral("%");
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The records' fields; the file fields as the script shows them.
inline QList<DecodedFolder> Decode(const QJsonArray &dirs)
{
    QList<DecodedFolder> out;
    for (const QJsonValue &v : dirs) {
        const QJsonArray a = v.toArray();
        DecodedFolder d;
        d.folder = a.first().toString().split(QLatin1Char('*'));
        for (int k = 1; k + 1 < a.size(); ++k) {
            if (a[k].isString()) {
                QStringList fields = a[k].toString().split(QLatin1Char('*'));
                for (QString &field : fields)
                    field = PlainField(field);
                d.files << fields;
            }
            else
                d.total = a[k].toDouble();
        }
        d.subfolders = a.last().toString();
        out << d;
    }
    return out;
}
