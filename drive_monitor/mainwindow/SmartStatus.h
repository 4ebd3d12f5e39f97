// The drive monitor's SMART Status page: the heading "SMART Status : " with
// the result beside it, the table of SMART attributes, and the caption and
// chart of one attribute's history. The page lays itself out for the
// language and the screen scale and translates itself again on a language
// change; the rows come from SmartAttributeTable.h.
#pragma once

#include "drive_monitor/smart/SmartData.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

class QEvent;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace QtCharts {
class QChartView;
}

// The page's form: 13 widgets, children of the page, in the form's order.
class Ui_m_pSmartWgt
{
    Q_DECLARE_TR_FUNCTIONS(m_pSmartWgt)
public:
    QLabel *ImageLabel;
    QLabel *TreeStringLbl;
    QLabel *SerialNumberLbl;
    QLabel *SerialNunValueLbl;
    QLabel *InterfaceValLbl;
    QLabel *CapacityLbl;
    QLabel *CapcityValLbl;
    QLabel *InterfaceLbl;
    QLabel *DitaledFrame;
    QLabel *GraphLabel;
    QPushButton *SaveReportButton;
    QLabel *SmartResultLabel;
    QLabel *AttributeNameLabel;

    void setupUi(QWidget *page);
    void retranslateUi(QWidget *page);
};

namespace Ui {
class m_pSmartWgt : public Ui_m_pSmartWgt
{
};
} // namespace Ui

// The chart view of the one SMART Status page (null before it exists).
extern QtCharts::QChartView *TemperatureChartView;

// The overall result the SMART Status page shows beside its heading.
enum class SmartResultShown { None, Passed, Failed, NotSupported, RightsNeeded };
// Its words in the active language (empty for None).
QString SmartResultText(SmartResultShown result);

class SmartStatus : public QWidget, public Ui::m_pSmartWgt
{
    Q_OBJECT

public:
    explicit SmartStatus(QWidget *parent);
    ~SmartStatus() override;

    void SetDpiGeometry();
    void InitUi();
    void InitAttributeTable();
    // The rows again, from what the last fill showed, in the active
    // language; no history write and no graph.
    void RefillAttributeTable();

    QTreeWidget *AttributeTree;
    QLabel *SmartTitleLbl;
    QLabel *SmartStateLbl;

    // What the last fill showed: the disk's SMART data, the temperature unit
    // setting and the 0-based disk number; the language change rebuilds the
    // rows and the hidden identity values from them.
    monitor::SmartData ShownSmart;
    QString ShownUnit;
    int SelectedDiskNumber = 0;
    // The result and chart the last read showed: a language change words
    // the same verdict again, never one worked out anew.
    SmartResultShown ShownResult = SmartResultShown::None;
    bool ShownChart = false;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Design sizes, unscaled.
    struct SizeBlock
    {
        int treeStringWidth = 112;
        int treeStringHeight = 21;
    };
    SizeBlock m_sizes;
};
