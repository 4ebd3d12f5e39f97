// The drive monitor's three small 400 x 140 windows: the exit question
// (CloseWgt), the stop question (ConfarmetionClass) and the information
// message with its OK button (InfoDialogClass). Each is a frameless,
// application-modal top-level widget built once without a parent and kept
// hidden; the owner fills the texts, places and shows it, and connects the
// buttons' clicked() signals to its own slots. Only the information window
// answers its own button: OK hides it. All three drag by their top band.
#pragma once

#include "drive_monitor/app/WindowDrag.h"

#include <QRect>
#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace Ui {

// The forms: every object but the frame is a child of the frame.
struct m_pCloseWgt
{
    QFrame *frame = nullptr;
    QLabel *label = nullptr;
    QPushButton *YesButton = nullptr;
    QPushButton *NoButton = nullptr;
    QLabel *HeaderLabel = nullptr;
    QLabel *InageLbl = nullptr;

    void setupUi(QWidget *window);
    void retranslateUi(QWidget *window);
};

struct ConfermDlg
{
    QFrame *frame = nullptr;
    QLabel *label = nullptr;
    QPushButton *NoButton = nullptr;
    QPushButton *YesButton = nullptr;
    QLabel *HeaderLabel = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *InfoLbl = nullptr;

    void setupUi(QWidget *window);
    void retranslateUi(QWidget *window);
};

struct InfoDialog
{
    QFrame *frame = nullptr;
    QLabel *label = nullptr;
    QPushButton *OkButton = nullptr;
    QLabel *HeaderLabel = nullptr;
    QLabel *InageLbl = nullptr;
    QLabel *label_2 = nullptr;

    void setupUi(QWidget *window);
    void retranslateUi(QWidget *window);
};

} // namespace Ui

// What the three windows share: the top-band drag and the geometry pass of
// scale-1 rectangles.
class MonitorSmallWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MonitorSmallWidget(QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Shown as a window of its own over the monitor's main window: transient
    // for it, so that a window manager keeps it with that window.
    void showEvent(QShowEvent *event) override;

    struct Placement
    {
        QWidget *widget;
        QRect design;         // x, y, width, height at scale 1
        bool plainRectangle; // a plain rectangle instead of a fixed size
    };
    // Every child to its design rectangle times the scale.
    void Place(const std::vector<Placement> &placements);

private:
    WindowDrag m_drag{DragRule::ScaledTopBand};
};

class CloseWgt : public MonitorSmallWidget, public Ui::m_pCloseWgt
{
    Q_OBJECT

public:
    explicit CloseWgt(QWidget *parent);

    void SetDpiGeometry();

protected:
    void changeEvent(QEvent *event) override;
};

class ConfarmetionClass : public MonitorSmallWidget, public Ui::ConfermDlg
{
    Q_OBJECT

public:
    explicit ConfarmetionClass(QWidget *parent);

    void SetDpiGeometry();

protected:
    void changeEvent(QEvent *event) override;
};

class InfoDialogClass : public MonitorSmallWidget, public Ui::InfoDialog
{
    Q_OBJECT

public:
    explicit InfoDialogClass(QWidget *parent);

    void SetDpiGeometry();

public slots:
    void OnOk();

protected:
    void changeEvent(QEvent *event) override;
};

// The looks of these windows for the monitor's other small frameless
// windows: the grey title band, the grey border, the question picture and
// the button skin of the scale's picture set, and the white frameless
// window.
namespace smallwindowlook {
void Title(QLabel *label);
void Border(QFrame *frame);
QString QuestionPicture();
void SkinButton(QPushButton *button);
void Window(QWidget *window);
} // namespace smallwindowlook
