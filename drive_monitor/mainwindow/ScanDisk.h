// The drive monitor's Scan Disk page: the choice of test (a surface scan,
// the SMART short or extended self-test), the surface scan's view with the
// block map, the disk's figures, the counts and the times, and the
// self-test view the SMART engine fills. The page owns the scan thread and
// the map; the main window's Start and Stop drive it and its
// OnScanFinished() hands the window back.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <functional>
#include <vector>

class InfoDialogClass;
class QFrame;
class QGridView;
class QLabel;
class QProgressBar;
class QRadioButton;
class QScanDriveThread;
class QTimer;

class Ui_m_pScanDiskwgt
{
    Q_DECLARE_TR_FUNCTIONS(m_pScanDiskwgt)

public:
    QLabel *ScanDiskLbl;
    QLabel *TestHeadingLabel;
    // The test choice.
    QFrame *frame_2;
    QRadioButton *radioButton;
    QRadioButton *radioButton_2;
    QRadioButton *radioButton_3;
    QLabel *label;
    QLabel *label_2;
    QLabel *label_3;
    // The block map's frame.
    QFrame *frame;
    // The self-test view.
    QFrame *frame_3;
    QLabel *ModelStr, *ModelVal, *SerialNumStr, *SerialNumVal, *TestNameStr, *TestNameVal;
    QLabel *StatusStr, *StatusVal, *Elapsedtime, *ElapsedtimeVal, *RemainingTime, *RemainingtimeVal;
    QProgressBar *progressBar;
    // The surface scan's figures and times.
    QFrame *frame_4;
    QLabel *DiskBlank, *DiskSizeLbl, *DiskSizeValLbl;
    QLabel *BlockBlank, *TotalBlkLbl, *TotalBlkValLbl;
    QLabel *BlockSizeBlkLbl, *BlockSizeLbl, *BlockSizeValLbl;
    QLabel *BlueClrLbl, *ProcessesLbl, *ProcessedVal;
    QLabel *RedClrLBl, *BadBlkLbl, *BadBlkValLbl;
    QLabel *ProcesClrLl, *ProcessNameLbl, *ProcessBlankLbl;
    QLabel *TimeElapsedLbl, *ElapsedValLbl, *TimeReLbl, *RemTimeValLbl;

    void setupUi(QWidget *page);
    void retranslateUi(QWidget *page);
};

namespace Ui {
class m_pScanDiskwgt : public Ui_m_pScanDiskwgt
{
};
} // namespace Ui

// One rectangle of the page at scale 1, by the widget's object name.
struct ScanDiskGeometryRecord
{
    const char *name;
    QRect rect;
};
// The rectangles of one language (the language code of MonitorState).
using ScanDiskGeometryTable = std::vector<ScanDiskGeometryRecord>;
ScanDiskGeometryTable ScanDiskGeometryFor(const QString &languageCode);

class ScanDisk : public QWidget, public Ui::m_pScanDiskwgt
{
    Q_OBJECT

public:
    explicit ScanDisk(QWidget *parent);
    // Stops the time updates and a running scan, waiting for its end.
    ~ScanDisk() override;

    void SetDpiGeometry();
    void InitUi();
    // The selected drive's size text and sectors; the map emptied.
    void ShowDriveDetails();
    // The map and the scan range set to the whole selected drive.
    void ResetBlockMap();
    void ResetGridView();

    // "n minutes" below an hour, else "n hours"; "n seconds" below a minute
    // for the elapsed time.
    static QString RemainingTimeText(qint64 ms);
    static QString ElapsedTimeText(qint64 ms);

    // The surface-scan figures and the legend, in the order they are shown.
    QList<QLabel *> FigureLabels() const;
    QList<QLabel *> LegendLabels() const;

    QScanDriveThread *ScanThread = nullptr;
    QGridView *GridView = nullptr;
    // Outcome messages (top level, hidden until one is shown).
    InfoDialogClass *InfoDlg = nullptr;
    QTimer *UpdateTimer = nullptr;
    // Milliseconds since the scan clock started, as last read.
    qint64 ElapsedMs = 0;
    qint64 ScanStartSector = 0;
    qint64 ScanEndSector = 0;
    // Times the block map was set to a drive's range.
    int BlockMapResets = 0;
    // The scan clock's reading; tests put their own clock in place.
    std::function<qint64()> ClockMs;
    // Starts the scan clock again; the times count until the scan's end
    // is shown.
    void RestartClock()
    {
        m_clock.start();
        m_timing = true;
    }

signals:
    // A surface scan has ended and the page shows its result.
    void OnScanFinished();

public slots:
    void ScanMaxProgressForDisk();
    void ScanProgValForDisk(qint64 block);
    void OnTotalBlockCount(qint64 current, qint64 total, qint64 blockSize);
    void OnExactBadSectorCount(qint64 count);
    void OnSetRemainingTime(qint64 sectors, qint64 end);
    void OnAllBlockProcessed(qint64 i64ProcessedBlocks);
    void OnScanFinish(const QString &verdict);
    void OnUpdateTime();

protected:
    void changeEvent(QEvent *event) override;

private:
    void SetCaptions();
    void BuildLayout();
    qint64 ClockNow() const;
    void ShowDriveFigures();

    QElapsedTimer m_clock;
    bool m_rangeDone = false; // the running scan has read its whole range
    // From the start to the shown end of a scan: the thread's running flag
    // goes down only after its end is reported, and a clone raises it too.
    bool m_timing = false;
};
