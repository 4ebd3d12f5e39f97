// The ring-shaped progress indicator of the scan bar: a ring whose arc grows
// with the progress, the percentage in its middle, coloured by the theme,
// the running operation and the scan phase.
#pragma once

#include "core/ProgressFormat.h"
#include "ui/kit/RingWidget.h"


#include <functional>

class QAbstractItemView;

// ScanProgressMode: the running operation whose Vibrant colours the ring
// takes (QRoundProgressBar::SetPageId).
enum ScanProgressMode : int {
    ProgressImageCreation = 14,
    ProgressScanResult = 15,
    ProgressVolumeSearch = 16,
    ProgressVmImageSearch = 17,
    ProgressForensicHashing = 24,
    ProgressForensicVolumeSearch = 27,
    ProgressForensicImaging = 31,
};

class QRoundProgressBar : public RingWidget
{
    Q_OBJECT
public:
    explicit QRoundProgressBar(QWidget *parent = nullptr);
    ~QRoundProgressBar() override;

    double StartAngle() const { return m_startAngle; }
    int BarStyle() const { return m_barStyle; }
    double OutlinePenWidth() const { return m_outlinePenWidth; }
    double DataPenWidth() const { return m_dataPenWidth; }
    int DecimalCount() const { return m_decimalCount; }
    int PageId() const { return m_pageId; }

    void SetStartAngle(double angle);
    void SetBarStyle(int style);
    void SetOutlinePenWidth(double width);
    void SetDataPenWidth(double width);
    // Negative or unchanged counts are ignored.
    void SetDecimalCount(int count);
    // The operation look (a ScanProgressMode); no repaint.
    void SetPageId(int look);
    void SetValueFormat(const QString &format);

    // Whole percent of the range the value has reached; 0 for a range of
    // zero width.
    int ProgressPercent() const;
    // The ring and arc width for that percentage: 3 to 8 pixels.
    int RingPenWidth() const;
    // The arc's sweep in degrees, 360 for the whole range.
    double ArcAngle() const;
    virtual QString FormatValueText(double value);

    // The lists of the main window that should stay fresh while long work
    // runs; the main window installs it. Without it only the ring paints.
    static void SetListRefreshHook(std::function<void()> hook);
    // Schedules a repaint of a list view, its viewport, its header's
    // viewport and its scroll bars (what a refresh hook does per list).
    static void RefreshListView(QAbstractItemView *view);

public slots:
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);
    void setValue(int value);
    // Lets the main window and its lists repaint; at most one is pending.
    void UI_UpdatesOnProgress();

protected:
    virtual void PaintBackground(QPainter &painter, const QRectF &rect);
    virtual void PaintRing(QPainter &painter, const QRectF &ring);
    virtual void PaintValueArc(QPainter &painter, const QRectF &ring, double value, double arcAngle);
    virtual void ComputeInnerRect(const QRectF &ring, double outerSize, QRectF &inner, double &innerSize);
    virtual void PaintInnerBackground(QPainter &painter, const QRectF &inner);
    virtual void PaintValueText(QPainter &painter, const QRectF &inner, double innerSize, double value);
    virtual void OnValueFormatChanged();

    void PaintRingImage(QPainter &painter, int side, const QRectF &ring) override;
    void PaintUnderRing(QPainter &painter, const QRectF &ring) override;

private:
    // A drawn member changed: the ring repaints, the lists get one refresh.
    void Changed();

    double m_startAngle = 90.0;
    int m_barStyle = 2;
    double m_outlinePenWidth = 1.0;
    double m_dataPenWidth = 1.0;
    QString m_valueFormat = QStringLiteral("%p%");
    int m_decimalCount = 1;
    int m_pageId = ProgressScanResult;
    int m_formatFlags = progressformat::HasPercent;
    bool m_refreshPending = false;
};
