#include "ui/kit/DeepScanSwitch.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"

#include <QLabel>

#include <QMouseEvent>

namespace {
constexpr int kStep = 5;
constexpr int kTickMs = 10;
} // namespace

void SizeDeepScanCaption(QLabel *caption, int language)
{
    const int height = Scaled(19);
    switch (language) {
    case LanguageDE: caption->setFixedSize(Scaled(160), height); break;
    case LanguageFR: caption->setFixedSize(Scaled(220), height); break;
    case LanguageES: caption->setFixedSize(Scaled(210), height); break;
    case LanguageIT: caption->setFixedHeight(height); break;
    default: caption->setFixedSize(Scaled(120), height); break;
    }
}

DeepScanSwitch::DeepScanSwitch(QWidget *parent) : QSlider(parent)
{
    connect(&m_Timer, &QTimer::timeout, this, &DeepScanSwitch::timercall);
}

DeepScanSwitch::~DeepScanSwitch() = default;

void DeepScanSwitch::enterEvent(QEvent *)
{
    setCursor(Qt::PointingHandCursor);
}

// The slider's own press handling never runs: the knob cannot be dragged.
void DeepScanSwitch::mousePressEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    emit SliderPressed();
    event->accept();
}

// The byte takes the state the glide starts from; while gliding the value
// is never 0, so a release then turns the glide downwards.
void DeepScanSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    gApp.DeepScanSelected = value() != 0 ? 1 : 0;
    m_Timer.start(kTickMs);
}

void DeepScanSwitch::timercall()
{
    if (gApp.DeepScanSelected == 0) {
        setValue(value() + kStep);
        if (value() >= 100) {
            gApp.DeepScanSelected = 1;
            m_Timer.stop();
            emit toggled();
        }
    } else {
        setValue(value() - kStep);
        if (value() <= 0) {
            gApp.DeepScanSelected = 0;
            m_Timer.stop();
            emit toggled();
        }
    }
}
