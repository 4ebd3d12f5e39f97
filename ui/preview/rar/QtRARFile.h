// One entry of a RAR archive as a read-only QIODevice: open unpacks the
// whole entry into memory, reads come from there.
//
// An encrypted entry is refused: libarchive hands out such an entry's
// stored bytes as they lie, and ciphertext is never content.
#pragma once

#include "ui/preview/rar/QtRARFileInfo.h"

#include <QIODevice>
#include <QString>

#include <memory>

class QtRAR;

class QtRARFile : public QIODevice
{
    Q_OBJECT
public:
    // The error() of an entry refused because it is encrypted.
    static constexpr int kEncryptedEntryError = -1000;

    // Own a QtRAR on the path (the first with the entry to open).
    QtRARFile(const QString &archivePath, const QString &entryName, Qt::CaseSensitivity cs = Qt::CaseSensitive,
              QObject *parent = nullptr);
    QtRARFile(const QString &archivePath, QObject *parent);
    explicit QtRARFile(QObject *parent = nullptr);
    // Uses the caller's archive, which it never deletes.
    QtRARFile(QtRAR *archive, QObject *parent);
    ~QtRARFile() override;

    // Only exactly QIODevice::ReadOnly. The archive is opened for
    // extraction, the entry found and unpacked whole; any failure leaves the
    // device closed with error() not 0.
    bool open(QIODevice::OpenMode mode, const QString &password);
    bool open(QIODevice::OpenMode mode) override;
    void close() override;
    bool isSequential() const override;
    qint64 pos() const override;
    qint64 size() const override;
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

    QString fileName() const;
    QString actualFileName() const;
    QString arcName() const;
    Qt::CaseSensitivity caseSensitivity() const;
    int error() const;
    qint64 csize() const;
    qint64 usize() const;
    bool fileInfo(QtRARFileInfo *out);
    // The caller's archive; null when the file owns its archive.
    QtRAR *rar() const;

    void setArchive(QtRAR *archive);
    void setArchiveName(const QString &path);
    void setFileName(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
