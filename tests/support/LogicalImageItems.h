// The file lines of tests/fixtures/make_logical_image.py (DIR/image.items)
// and the program-wide file list of a logical image made from them.
#pragma once

#include "core/GlobalApp.h"
#include "fs/logical_image/LogicalImageFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Parses the fixture's text lines into records and turns those into the linked list headed by
// gApp.CloudFileList. ReadItems yields plain values; SetCloudList copies ids and fragments from
// them into heap nodes, while size and hash stay behind in ItemLine. Each call to SetCloudList
// frees the previous list first, so pointers into it must not be kept.
struct ItemLine
{
    quint32 id = 0;
    quint32 parent = 0;
    quint64 size = 0;
    QByteArray sha256;
    QString name;
    QList<CloudFileFragment> fragments;
};

inline QList<ItemLine> ReadItems(const QString &path)
{
    QList<ItemLine> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.split(' ');
        // The empty piece after a final newline has one column and is dropped here; exactly five
        // columns give a file without fragments.
        if (cols.size() < 5)
            continue;
        ItemLine item;
        item.id = cols[0].toUInt();
        item.parent = cols[1].toUInt();
        item.size = cols[2].toULongLong();
        item.sha256 = cols[3];
        item.name = QString::fromUtf8(cols[4]);
        for (int i = 5; i < cols.size(); ++i) {
            const QList<QByteArray> parts = cols[i].split(':');
            CloudFileFragment fragment;
            fragment.dataHeaderOffset = parts.value(0).toLongLong();
            fragment.indexHeaderOffset = parts.value(1).toLongLong();
            fragment.indexLength = parts.value(2).toUInt();
            item.fragments << fragment;
        }
        out << item;
    }
    return out;
}

// The program-wide file list made from the lines.
inline void SetCloudList(const QList<ItemLine> &items)
{
    FreeCloudFileList(gApp.CloudFileList);
    gApp.CloudFileList = nullptr;
    // Both loops run backwards because each node is put in front: for items A, B the list is first
    // B, then A, B, the order of the lines.
    for (int i = items.size() - 1; i >= 0; --i) {
        auto *node = new CloudFileItem;
        node->id = items[i].id;
        node->parentId = items[i].parent;
        for (int k = items[i].fragments.size() - 1; k >= 0; --k) {
            auto *f = new CloudFileFragment(items[i].fragments[k]);
            f->next = node->fragments;
            node->fragments = f;
        }
        node->next = gApp.CloudFileList;
        gApp.CloudFileList = node;
    }
}
