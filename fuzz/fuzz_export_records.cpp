// The HTML file list's escaping from arbitrary UTF-16 units: a JavaScript
// string field decodes back to its text and holds no "<", ">", "&", quote,
// line terminator or lone surrogate unescaped; a cleaned name keeps none of
// the unsafe characters; a folder record whose path and file name are the
// units has only statement lines and no "<" at all.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundModel.h"
#include "ui/results/ExportFileList.h"
#include "ui/results/ExportShared.h"

#include <QTreeWidgetItem>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

// Reads back a field written by JsStringField, as a JavaScript engine does.
QString DecodeJs(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        Require(c != QLatin1Char('"') && c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('&'));
        Require(c.unicode() >= 0x20 && c.unicode() != 0x7F && c.unicode() != 0x2028 && c.unicode() != 0x2029);
        if (c.isHighSurrogate()) {
            Require(i + 1 < text.size() && text.at(i + 1).isLowSurrogate());
            out += c;
            out += text.at(++i);
            continue;
        }
        Require(!c.isLowSurrogate());
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        Require(i + 1 < text.size());
        const QChar next = text.at(++i);
        if (next == QLatin1Char('u')) {
            Require(i + 4 < text.size());
            bool ok = false;
            out += QChar(char16_t(text.mid(i + 1, 4).toUShort(&ok, 16)));
            Require(ok);
            i += 4;
        } else {
            Require(next == QLatin1Char('\\') || next == QLatin1Char('"'));
            out += next;
        }
    }
    return out;
}

FoundEntry *Add(quint32 id, quint32 parentId, quint8 attributes, const QString &name)
{
    auto *e = new FoundEntry();
    e->id = id;
    e->parentId = parentId;
    e->attributes = attributes;
    e->fsKind = FsFat;
    e->size = 5;
    e->name = NewNameBuffer(name);
    e->createdTimeLow = e->modifiedTimeLow = 28079;
    e->createdTimeHigh = e->modifiedTimeHigh = 21092;
    if (!gApp.FoundListHead) {
        gApp.FoundListHead = gApp.FoundListTail = e;
    } else {
        gApp.FoundListTail->next = e;
        e->prev = gApp.FoundListTail;
        gApp.FoundListTail = e;
    }
    gApp.FoundIdIndex.insert(id, e);
    gApp.FoundChildrenIndex.insert(parentId, e);
    ++gApp.FoundEntryCount;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += QChar(char16_t(data[i] | (data[i + 1] << 8)));

    Require(DecodeJs(JsStringField(units)) == units);
    const QString cleaned = CleanExportName(units);
    for (const QChar c : QStringLiteral("<>\"&\\/:*?|'"))
        Require(!cleaned.contains(c));

    Add(1, 0, kAttrFolder, QStringLiteral("root"));
    Add(2, 1, kAttrFile, units);
    QTreeWidgetItem item;
    item.setText(1, QStringLiteral("1"));
    item.setText(8, QString::number(FsFat));
    item.setText(10, units);
    const QByteArray record = FolderRecord(item, FileSysFat, false, false);
    ClearFoundModel();
    Require(!record.contains('<') && !record.contains('\r'));
    for (const QByteArray &line : record.split('\n'))
        Require(line.isEmpty() || line == "dirs[i++]=[" || line == "];" || line.endsWith(','));
    return 0;
}
