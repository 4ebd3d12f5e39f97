// The span slider's state, kept apart from the widget.
#pragma once

#include "imaging/QxtSpanSlider.h"

#include <QObject>
#include <QStyle>

class QPainter;
class QStyleOptionSlider;

// Holds the back pointer of a companion object to its public widget.
template <typename Public>
class QxtPrivate
{
public:
    virtual ~QxtPrivate() = default;
    void setPublic(Public *pub) { m_public = pub; }
    Public &qxt_p() { return *m_public; }
    const Public &qxt_p() const { return *m_public; }

private:
    Public *m_public = nullptr;
};

class QxtSpanSliderPrivate : public QObject, public QxtPrivate<QxtSpanSlider>
{
    Q_OBJECT
public:
    QxtSpanSliderPrivate();

    void triggerAction(QAbstractSlider::SliderAction action, bool main);
    void fillHandleOption(QStyleOptionSlider *option, QxtSpanSlider::SliderHandleId handle) const;
    void pressHandle(const QPoint &point, QStyle::SubControl &grip, int value,
                     QxtSpanSlider::SliderHandleId handle);
    int valueAtPixel(int pixel) const;
    void paintSpan(QPainter *painter, const QRect &rect) const;
    void applySpanColours(QPainter *painter, Qt::Orientation orientation) const;
    void exchangeHandles();
    // Moves one handle to `value` under the movement mode; the bound is the
    // other handle's value it may not pass.
    void moveLower(int value, int upperBound);
    void moveUpper(int value, int lowerBound);

    // As last set; the getters order them.
    int lowerSpan = 0;
    int upperSpan = 0;
    int lowerDrag = 0;
    int upperDrag = 0;
    int grabOffset = 0;
    int grabValue = 0;
    QxtSpanSlider::SliderHandleId recentHandle = QxtSpanSlider::NoHandle;
    QxtSpanSlider::SliderHandleId keyHandle = QxtSpanSlider::LowerHandle;
    QStyle::SubControl lowerGrip = QStyle::SC_None;
    QStyle::SubControl upperGrip = QStyle::SC_None;
    QxtSpanSlider::HandleMovementMode moveMode = QxtSpanSlider::FreeMovement;
    bool firstDragPending = false;
    bool syncBlocked = false;

public slots:
    void updateRange(int min, int max);
    void movePressedHandle();
};
