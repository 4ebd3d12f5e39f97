// An NTFS journal in memory: the record pages of a $LogFile written record
// by record, for tests of the journal walk. The layout is the one
// tests/fixtures/make_logfile.py writes into images: records run on from
// page to page (4032 bytes of each page from offset 64; a header never
// begins in the last 48 bytes), each page carries "RCRD", its last LSN (of
// the last record beginning on it), the offset of that record at 24 and the
// update-sequence array of its eight blocks at 40.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <vector>

class LogFilePages
{
public:
    static constexpr int kPage = 4096;
    static constexpr int kData = 64;
    static constexpr int kRecordArea = 16384;

    // `pages` record pages after the 16 KiB before them; unwritten pages
    // read 0xFF. Records begin at page `first`, offset 64.
    explicit LogFilePages(int pages, int first = 0)
        : m_file(kRecordArea + pages * kPage, char(0xFF)), m_pages(pages), m_page(first)
    {
        Touch(m_page);
    }

    struct Record
    {
        quint16 operation = 0; // redo and undo alike
        QByteArray redo;
        QByteArray undo;
        quint16 recordOffset = 0;
        quint16 attributeOffset = 0;
        quint16 block = 0;
        quint64 vcn = 0;
        quint64 lcn = 0;
        int filler = 0; // bytes after the images
        quint16 undoOperation = 0xFFFF; // differs from `operation` when set
    };

    // Appends a record where the last one ended; returns its LSN.
    quint64 Add(const Record &r)
    {
        QByteArray client(0x28, '\0');
        const int redoAt = client.size();
        client += r.redo + QByteArray((8 - r.redo.size() % 8) % 8, '\0');
        const int undoAt = client.size();
        client += r.undo + QByteArray((8 - r.undo.size() % 8) % 8, '\0');
        client += QByteArray(r.filler, '\0');
        Put16(client, 0, r.operation);
        Put16(client, 2, r.undoOperation == 0xFFFF ? r.operation : r.undoOperation);
        Put16(client, 4, quint16(redoAt));
        Put16(client, 6, quint16(r.redo.size()));
        Put16(client, 8, quint16(undoAt));
        Put16(client, 10, quint16(r.undo.size()));
        Put16(client, 14, 1);
        Put16(client, 16, r.recordOffset);
        Put16(client, 18, r.attributeOffset);
        Put16(client, 20, r.block);
        Put64(client, 24, r.vcn);
        Put64(client, 32, r.lcn);

        if (kPage - m_offset < 48)
            NextPage();
        const quint64 lsn = m_lsn;
        QByteArray header(48, '\0');
        Put64(header, 0, lsn);
        Put64(header, 8, m_previous);
        Put32(header, 24, quint32(client.size()));
        Put32(header, 32, 1);
        const QByteArray record = header + client;
        // This page's last record begins here.
        Put64(m_file, PageStart(m_page) + 8, lsn);
        Put16(m_file, PageStart(m_page) + 24, quint16(m_offset));
        int at = 0;
        while (at < record.size()) {
            const int piece = qMin(record.size() - at, kPage - m_offset);
            std::memcpy(m_file.data() + PageStart(m_page) + m_offset, record.constData() + at, size_t(piece));
            at += piece;
            m_offset += piece;
            if (at < record.size()) {
                NextPage();
                Put64(m_file, PageStart(m_page) + 8, lsn);
                Put16(m_file, PageStart(m_page) + 24, 0);
            }
        }
        m_previous = lsn;
        m_lsn += quint64((record.size() + 7) / 8);
        return lsn;
    }

    // A record that touches nothing, `bytes` long in all (at least 88).
    quint64 Filler(int bytes)
    {
        Record r;
        r.filler = qMax(0, bytes - 48 - 0x28);
        return Add(r);
    }

    // A record that ends 8 bytes before the end of the page (too few for a
    // header), so that the next record begins the next page.
    void FillPage()
    {
        if (kPage - m_offset < 96)
            PadPage();
        Filler(kPage - m_offset - 8);
    }

    // Zeros to the end of the current page; the next record begins a page.
    void PadPage()
    {
        std::memset(m_file.data() + PageStart(m_page) + m_offset, 0, size_t(kPage - m_offset));
        NextPage();
    }

    int CurrentPage() const { return m_page; }
    int Offset() const { return m_offset; }
    int Pages() const { return m_pages; }
    void SetLsn(quint64 lsn) { m_lsn = lsn; }

    // The $LogFile's bytes, every written page fixed up as on disk.
    QByteArray File() const
    {
        QByteArray out = m_file;
        for (int p : m_touched) {
            char *page = out.data() + PageStart(p);
            const char usn[2] = {1, 0};
            std::memcpy(page + 40, usn, 2);
            for (int i = 0; i < 8; ++i) {
                std::memcpy(page + 42 + 2 * i, page + i * 512 + 510, 2);
                std::memcpy(page + i * 512 + 510, usn, 2);
            }
        }
        return out;
    }

private:
    static int PageStart(int page) { return kRecordArea + page * kPage; }

    void Touch(int page)
    {
        char *p = m_file.data() + PageStart(page);
        std::memset(p, 0, kPage);
        std::memcpy(p, "RCRD", 4);
        Put16(m_file, PageStart(page) + 4, 0x28);
        Put16(m_file, PageStart(page) + 6, 9);
        m_touched.push_back(page);
    }

    void NextPage()
    {
        m_page = (m_page + 1) % m_pages;
        m_offset = kData;
        Touch(m_page);
    }

    static void Put16(QByteArray &b, int at, quint16 v) { std::memcpy(b.data() + at, &v, 2); }
    static void Put32(QByteArray &b, int at, quint32 v) { std::memcpy(b.data() + at, &v, 4); }
    static void Put64(QByteArray &b, int at, quint64 v) { std::memcpy(b.data() + at, &v, 8); }

    QByteArray m_file;
    int m_pages;
    int m_page;
    int m_offset = kData;
    quint64 m_lsn = 0x1000;
    quint64 m_previous = 0;
    std::vector<int> m_touched;
};
