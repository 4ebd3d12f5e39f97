// A horizontal or vertical slider with two handles that selects a span of an
// integer range: the disk segment dialog binds it to its start and end
// fields. Range, orientation, step, tracking and inversion come from the
// QSlider base; the base's own single value is not used.
#pragma once

#include <QSlider>

class QxtSpanSliderPrivate;

class QxtSpanSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(int lowerValue READ lowerValue WRITE setLowerValue)
    Q_PROPERTY(int upperValue READ upperValue WRITE setUpperValue)
    Q_PROPERTY(int lowerPosition READ lowerPosition WRITE setLowerPosition)
    Q_PROPERTY(int upperPosition READ upperPosition WRITE setUpperPosition)
    Q_PROPERTY(HandleMovementMode handleMovementMode READ handleMovementMode WRITE setHandleMovementMode)

public:
    enum HandleMovementMode {
        FreeMovement = 0,
        NoCrossing = 1,
        // A dragged handle stops one unit before the other one.
        NoOverlapping = 2,
    };
    Q_ENUM(HandleMovementMode)

    enum SliderHandleId { NoHandle = 0, LowerHandle = 1, UpperHandle = 2 };

    explicit QxtSpanSlider(QWidget *parent = nullptr);
    ~QxtSpanSlider() override;

    // The two span values in order, whatever the handles did.
    int lowerValue() const;
    int upperValue() const;
    // Where the handles are drawn; ahead of the values during a drag with
    // tracking off.
    int lowerPosition() const;
    int upperPosition() const;

    HandleMovementMode handleMovementMode() const;
    // Only stores the mode; the next mouse move sets NoOverlapping again.
    void setHandleMovementMode(HandleMovementMode mode);

    // Loads values and positions exactly as given: no clamping, no signal,
    // no repaint. A following range change re-clamps them.
    void setSpanSilently(int lower, int upper);

signals:
    void spanChanged(int lower, int upper);
    void lowerValueChanged(int lower);
    void upperValueChanged(int upper);
    void lowerPositionChanged(int lower);
    void upperPositionChanged(int upper);

public slots:
    void setLowerValue(int lower);
    void setUpperValue(int upper);
    void setSpan(int lower, int upper);
    void setLowerPosition(int lower);
    void setUpperPosition(int upper);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class QxtSpanSliderPrivate;
    QxtSpanSliderPrivate *d = nullptr;
};
