// The ring gauge of a running disk clone: a light grey track of 266
// degrees, a blue wedge that grows clockwise from the start angle over 270
// degrees for the whole range, a white centre disc over the wedge's middle
// and the percentage with "Complete" below it. Its dots at the wedge's two
// ends sit at fixed places that fit the clone page's ring of 210 pixels.
// It paints as every progress ring does (RingWidget).
#pragma once

#include "core/ProgressFormat.h"
#include "ui/kit/RingWidget.h"

#include <QRectF>
#include <QString>

class QPainter;

class QRoundProgressBar : public RingWidget
{
    Q_OBJECT

public:
    explicit QRoundProgressBar(QWidget *parent = nullptr);

    double StartAngle() const { return m_startAngle; }
    int DecimalCount() const { return m_decimalCount; }

    // Each keeps the value inside the range; an end set past the other one
    // swaps them.
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(int value);
    // Degrees counter-clockwise from 3 o'clock where the wedge starts.
    void SetStartAngle(double angle);
    // Digits after the point in the centre text; negative counts are ignored.
    void SetDecimalCount(int count);

    // The centre text for a value: the format with its placeholders filled,
    // a line feed and "Complete".
    virtual QString ValueText(double value) const;

protected:
    void PaintRingImage(QPainter &painter, int side, const QRectF &ring) override;
    void PaintUnderRing(QPainter &painter, const QRectF &ring) override;

    virtual void PaintBackground(QPainter &painter, const QRectF &rect);
    virtual void PaintTrack(QPainter &painter, const QRectF &base);
    virtual void PaintValue(QPainter &painter, const QRectF &base, double value, double sweep);
    virtual QRectF InnerRect(double outer) const;
    virtual void PaintInnerDisc(QPainter &painter, const QRectF &inner);
    virtual void PaintText(QPainter &painter, const QRectF &inner, double value);
    virtual void UpdateFormatFlags();

private:
    // The value's share of the range in percent; 0 for a range of no width.
    double Percent(double value) const;

    double m_startAngle = 90.0;
    double m_dataPenWidth = 1.0; // the wedge's outline
    QString m_format = QStringLiteral("%p%");
    int m_decimalCount = 1;
    int m_updateFlags = progressformat::HasPercent;
};
