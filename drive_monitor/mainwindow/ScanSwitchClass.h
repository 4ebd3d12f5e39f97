// The question before the user leaves the Scan Disk page while it holds the
// results of a surface scan or a self-test: "Yes" and "No", which the main
// window connects to its leave answers. A frameless, application-modal
// 400 x 140 window without parent, kept hidden until asked; it drags by its
// top band like the monitor's other small windows.
#pragma once

#include "drive_monitor/app/QuestionWidgets.h"

// The form: the stop question's objects in the same places, with its own
// name and texts.
class Ui_ScanSwitchWgt : public Ui::ConfermDlg
{
public:
    void setupUi(QWidget *window);
    void retranslateUi(QWidget *window);
};

namespace Ui {
class ScanSwitchWgt : public Ui_ScanSwitchWgt
{
};
} // namespace Ui

class ScanSwitchClass : public MonitorSmallWidget, public Ui::ScanSwitchWgt
{
    Q_OBJECT

public:
    explicit ScanSwitchClass(QWidget *parent = nullptr);

    // Places the widgets for the shown language and the scale.
    void SetDpiGeometry();

protected:
    void changeEvent(QEvent *event) override;

private:
    void SetTexts();
};
