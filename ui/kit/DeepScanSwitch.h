// The Deep Scan choice drawn as an on/off switch: a slider whose knob the
// user never drags. A left click makes it glide to the other end in 20
// steps of 10 ms; a click during the glide sends it back. Its state is the
// program-wide GlobalApp::DeepScanSelected, shared by every switch.
#pragma once

#include <QSlider>
#include <QTimer>

class QLabel;

// The "Deep Scan" caption beside a switch: 19 high, and as wide as
// `language` needs (Italian keeps its own width).
void SizeDeepScanCaption(QLabel *caption, int language);

class DeepScanSwitch : public QSlider
{
    Q_OBJECT
public:
    explicit DeepScanSwitch(QWidget *parent = nullptr);
    ~DeepScanSwitch() override;

signals:
    // The switch has reached its new end.
    void toggled();
    // The left button went down on it.
    void SliderPressed();

public slots:
    // One step of the glide.
    void timercall();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;

private:
    QTimer m_Timer;
};
