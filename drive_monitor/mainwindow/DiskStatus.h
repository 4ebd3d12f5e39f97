// The drive monitor's Disk Status page: three picture tiles (temperature,
// performance, health) with a caption and a value each, and below them the
// "Disk Details" block. The page lays itself out for the language and the
// screen scale and translates itself again on a language change; the values
// and tile pictures are written by the fills of DiskStatusFill.h.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <QtGlobal>

class QEvent;
class QLabel;

// The page's form: 22 labels, children of the page, in the form's order.
class Ui_m_pDiskStatus
{
    Q_DECLARE_TR_FUNCTIONS(m_pDiskStatus)
public:
    QLabel *tempratureLbl;
    QLabel *PerformanceLbl;
    QLabel *HelthLable;
    QLabel *detailedLbl;
    QLabel *DisknumberLbl;
    QLabel *ModelNumberLbl;
    QLabel *FrimvareVersionLbl;
    QLabel *DisknumberValLbl;
    QLabel *ModelNumValLbl;
    QLabel *FrimvareVersValLbl;
    QLabel *InterFaceLbl;
    QLabel *InterFaceValLbl;
    QLabel *Seriallbl;
    QLabel *SerialValLbl;
    QLabel *SectorLbl;
    QLabel *SectorValLbl;
    QLabel *DiskLifeString;
    QLabel *DiskLifeValue;
    QLabel *PowerOnTimeString;
    QLabel *PowerOnTimeValue;
    QLabel *StartStopString;
    QLabel *StartStopValue;

    void setupUi(QWidget *page);
    // The title "Form"; every form label empty.
    void retranslateUi(QWidget *page);
};

namespace Ui {
class m_pDiskStatus : public Ui_m_pDiskStatus
{
};
} // namespace Ui

// What the fills derived for the disk the page shows, and what they saw of
// its SMART data; the language change rewrites the page from these.
struct DiskStatusFigures
{
    int SmartHealthPercent = 0;
    int SmartPerformancePercent = 0;
    QString SmartPerformanceText;

    int DiskStatusDiskNumber = 0; // 0-based
    quint32 PowerOnDays = 0;
    quint32 PowerOnHoursPart = 0;
    quint32 RemainingLifeDays = 0;
    quint32 StartStopCount = 0;
    QString DiskStatusSerial;      // smartctl's serial of the disk
    QString SelectedDiskInterface; // "USB", "NVMe", ...

    bool SmartAvailable = false; // smartctl found SMART at all (monitor::SmartFound)
    bool SmartFailing = false;   // and calls the disk failing: no life is estimated
    bool SmartIsNvme = false;
    bool HasAttributes = false; // the ATA table had rows
};

class DiskStatus : public QWidget, public Ui::m_pDiskStatus
{
    Q_OBJECT

public:
    explicit DiskStatus(QWidget *parent);
    ~DiskStatus() override;

    // The sizes of the active language times the scale.
    void SetDpiGeometry();
    // Texts, fonts, tile pictures and layouts; once, from the constructor.
    void InitUi();
    // The detail values again from the figures, the disk facts and the drive
    // list (a language change emptied them).
    void RefreshStatusTexts();

    // The tiles' captions and values.
    QLabel *TemperatureTitleLbl;
    QLabel *TemperatureValLbl;
    QLabel *PerformanceTitleLbl;
    QLabel *PerformanceValLbl;
    QLabel *HealthTitleLbl;
    QLabel *HealthValLbl;

    DiskStatusFigures Figures;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Design widths and heights of the language-dependent labels.
    struct SizeBlock
    {
        int diskLifeStringWidth = 120;
        int powerOnTimeStringWidth = 120;
        int powerOnTimeValueWidth = 140;
        int startStopStringWidth = 120;
        int performanceTitleHeight = 20;
    };
    SizeBlock m_sizes;
};
