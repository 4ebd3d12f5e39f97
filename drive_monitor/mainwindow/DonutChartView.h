// The ring chart of the Disk Partition page: one coloured segment per
// partition of the chosen disk, its angle in proportion to the partition's
// size, a white hole with "Disk n" in it. The ring is drawn into a cached
// image whenever the data or the size changes; a paint copies the image.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

#include <memory>

// The chart's values, owned by the page.
struct DonutChartData
{
    QList<double> slices;
    double total = 0;

    void Clear();
    // Appends a value; the total is summed again from all of them.
    void AddSlice(double value);
};

class DonutChartView : public QWidget
{
    Q_OBJECT

public:
    // The 13 segment colours, used in turn.
    static QColor SliceColor(int slice);
    // Every segment while the disk has no partition.
    static QColor NoPartitionColor() { return QColor(188, 188, 188); }

    explicit DonutChartView(DonutChartData *data, QWidget *parent = nullptr);

    // Draws the ring into a new image of the view's size.
    void RenderCache();
    const QImage *Cache() const { return m_cache.get(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DonutChartData *m_data;
    std::unique_ptr<QImage> m_cache;
};
