// A RAR archive (RAR 4 and RAR 5) opened for listing its entries and for
// placing the reader on one of them, on libarchive.
//
// open reads every header once (name index and lower-case name index; of
// two entries of one name the later wins) and then opens the archive again,
// so that the reader stands at the first entry. setCurrentFile opens it
// again and skips the entries before the one asked for. Diagnostics go to
// Qt's warning log; failures are reported by the results.
#pragma once

#include "ui/preview/rar/QtRARFileInfo.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QtRAR
{
public:
    enum OpenMode { ModeClosed = 0, ModeList = 1, ModeExtract = 2 };
    // The archive path is cut to MAX_ARC_NAME_SIZE - 1 characters.
    static constexpr int MAX_ARC_NAME_SIZE = 2048;
    static constexpr int MAX_COMMENT_SIZE = 65536;

    QtRAR();
    explicit QtRAR(const QString &archivePath);
    ~QtRAR();
    QtRAR(const QtRAR &) = delete;
    QtRAR &operator=(const QtRAR &) = delete;

    // `mode` ModeList or ModeExtract, the archive closed. False when the
    // file is missing or not a RAR archive: error() holds why, and the
    // archive stays closed. A header that cannot be read ends the list
    // early; the open still succeeds with what was read.
    bool open(OpenMode mode, const QString &password = QString());
    void close();
    // Refused (logged) while open.
    void setArchiveName(const QString &path);

    QString archiveName() const;
    QString comment() const;
    OpenMode mode() const;
    bool isOpen() const;
    // 0 after a successful open; libarchive's code of the failure otherwise.
    int error() const;
    bool isHeadersEncrypted() const;
    bool isFilesEncrypted() const;
    int entriesCount() const;
    const QList<QtRARFileInfo> &fileInfoList() const;
    QStringList fileNameList() const;
    // libarchive's reader of the open archive (struct archive *); null when
    // closed.
    void *unrarArcHandle();

    // Reopens the archive and skips to the entry `name` (by the lower-cased
    // index under Qt::CaseInsensitive): the next header read is its one.
    bool setCurrentFile(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    bool currentFileInfo(QtRARFileInfo *out) const;
    QString currentFileName() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
