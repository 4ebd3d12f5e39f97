// The small frameless dialog for a disk that has no SMART self-test (or is
// an NVMe disk): "Self-test not supported." with one OK button. Its sizes
// follow the screen scale rounded up to the next picture step; it is
// dragged by its top band.
#pragma once

#include "drive_monitor/app/WindowDrag.h"

#include <QCoreApplication>
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class Ui_SelftestNotSupportDialog
{
    Q_DECLARE_TR_FUNCTIONS(SelftestNotSupportDialog)

public:
    QFrame *MainFrame;
    QLabel *WarningTxtLbl;
    QLabel *ImageLbl;
    QPushButton *CloseButton;
    QLabel *WarningTxtLbl_2;
    QLabel *CenterTitleLabel;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

namespace Ui {
class SelftestNotSupportDialog : public Ui_SelftestNotSupportDialog
{
};
} // namespace Ui

class SelfTestNotSupported : public QDialog, public Ui::SelftestNotSupportDialog
{
    Q_OBJECT

public:
    explicit SelfTestNotSupported(QWidget *parent = nullptr);

    // The screen scale with values between the picture steps taken up to
    // the next step (1.1 -> 1.25, 1.3 -> 1.5).
    static float RoundedScale(float scale);
    void SetDpiGeometry();
    void InitUi();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetTexts();

    WindowDrag m_drag{DragRule::ScaledTopBand};
};
