// The Disk Partition page: the ring chart beside the chosen disk's serial
// number and capacity, and below them one framed row per file system of the
// disk (name, file system, BitLocker mark, the disk's health, free and total
// space, free share), "No Partition Found" with a grey ring when it has none.
//
// The main window owns the rows: LookupSelectedDrive and FillPartitionList
// work on its drive bar, its entry-to-id hash and its PartitionListState.
#pragma once

#include "drive_monitor/mainwindow/DonutChartView.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The page's form. The page sets every text, size and layout itself.
struct Ui_m_pDiskPartitionWgt
{
    QLabel *SerialNumberLbl = nullptr;
    QLabel *SerialNunValueLbl = nullptr;
    QLabel *CapacityLbl = nullptr;
    QLabel *CapcityValLbl = nullptr;
    QLabel *InterfaceLbl = nullptr;
    QLabel *InterfaceValLbl = nullptr;
    QLabel *DiskPartitionLbl = nullptr;
    QLabel *TreeStringLbl = nullptr;
    QFrame *DitaledFrame = nullptr;

    void setupUi(QWidget *page);
    void retranslateUi(QWidget *page);
};
namespace Ui {
using m_pDiskPartitionWgt = Ui_m_pDiskPartitionWgt;
}

class DiskPartition : public QWidget, public Ui_m_pDiskPartitionWgt
{
    Q_OBJECT

public:
    // Built hidden, with a white background.
    explicit DiskPartition(QWidget *parent = nullptr);
    ~DiskPartition() override;

    void SetDpiGeometry();
    // Serial number (else the disk's model text) and capacity of the disk
    // numbered gMonitor.SelectedDiskNumber; sets gApp.SelectedDrive.
    void ShowDiskIdentity();

    DonutChartData ChartData;
    DonutChartView *ChartView = nullptr;
    QList<qint64> PartitionSizes; // total bytes of every row, in row order
    QScrollArea *ScrollArea = nullptr;
    QFrame *RowsContainer = nullptr;
    QVBoxLayout *RowsLayout = nullptr;

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildChart();
    void BuildLayout();
    void SetCaptions();
};

// The main window's part of the page: what the last fill made.
struct PartitionListState
{
    QList<QFrame *> PartitionRowFrames;
    QList<QLabel *> NoPartitionLabels;
    int PartitionRowCount = 0; // rows made for the last name looked up
};

// A byte count as the partition rows show it: empty up to 1024, else KB,
// MB, GB or TB with one decimal at most ("1 KB", "1024 KB", "465.8 GB").
QString PartitionSizeText(qint64 bytes);
// "<free> Free of <total>", " Available" behind in Korean.
QString PartitionSpaceText(qint64 freeBytes, qint64 totalBytes);
// "45% Free"; empty for a file system of no size.
QString PartitionFreeText(qint64 freeBytes, qint64 totalBytes);

// The names of the file systems of the disk of the drive bar's current
// entry, in partition order; sets gApp.SelectedDrive (null when the entry
// names no disk, and then no names).
QStringList LookupSelectedDrive(const QComboBox &driveCombobox, const QHash<int, int> &driveIdByEntry);
// Rebuilds the page's rows, chart values and chart for these names.
void FillPartitionList(DiskPartition &page, PartitionListState &state, const QStringList &names);
// The language change's refresh: only while the page is current.
void RefreshPartitionPage(bool pageCurrent, DiskPartition &page, PartitionListState &state,
                          const QComboBox &driveCombobox, const QHash<int, int> &driveIdByEntry);
