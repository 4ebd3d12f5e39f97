// The block map of the Scan Disk page: 400 square cells, 25 to a row, that
// show how far the surface scan has come (blue), the cell being read (grey)
// and the cells that hold unreadable sectors (red). Hovering over a cell
// names the sector range and size of its scan block.
//
// It reads the drive monitor's shared scan state (gMonitor): the disk's
// sector count, the bad-sector list and the block size of the running scan.
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// A block of `sectors` 512-byte sectors in the size text of the disk
// lists ("96.00 KB", "2.33 GB"): a small disk's block is no "0 MB".
QString BlockSizeText(qint64 sectors);

class QGridView : public QWidget
{
    Q_OBJECT

public:
    static QColor ProcessedColor() { return QColor(82, 175, 255); }
    static QColor InProgressColor() { return QColor(126, 126, 126); }
    static QColor BadColor() { return QColor(255, 0, 0); }
    static QColor GridColor() { return QColor(224, 224, 224); }

    explicit QGridView(QWidget *parent = nullptr);

    // Puts the position back to 0 and repaints; the page passes 0.
    void SetCurrentBlock(qint64 block);
    // The range the tooltip names (first and last sector).
    void SetSectorRange(qint64 first, qint64 last);
    // Sectors counted as processed; the page repaints after setting it.
    void SetPosition(qint64 sectors) { m_position = sectors; }
    qint64 Position() const { return m_position; }
    // The side of the square size hint; ignored while a stop is requested.
    void SetSizeHintSide(int side);

    QSize sizeHint() const override;

    // The cell under a point of the widget, -1 past the cells.
    int CellAt(const QPoint &point) const;
    // The tooltip for that point; empty past the cells.
    QString BlockToolTip(const QPoint &point) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Layout
    {
        int width = 0;
        int height = 0;
        int cell = 1;
        int perRow = 0;
        int cells = 0; // cells of the grid, before the disk's size caps them
    };
    Layout CurrentLayout() const;

    qint64 m_position = 0;
    qint64 m_rangeStart = 0;
    qint64 m_rangeEnd = 0;
    int m_sizeHintSide = 0;
};
