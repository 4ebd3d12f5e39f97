// What the main window writes into the Disk Status page from the SMART data
// of the selected disk: the health and performance tiles, and the details
// block with the overall result, power-on time, start/stop count and the
// remaining life. The disk facts come from the drive monitor's disk list
// (monitor::DiskInfos()) and its drive nodes (gApp.DriveList).
#pragma once

#include "drive_monitor/smart/SmartData.h"

#include <QString>

class DiskStatus;
class QLabel;

// The folder of the tile pictures for a scale: ":/images/" at exactly 1,
// the 120-DPI folder at 1.25, the 144-DPI one from 1.5 on; empty for any
// other scale (the tiles keep their pictures).
QString DiskStatusPictureFolder(float scale);
// The picture of the health or performance tile for a figure and a scale;
// empty where the tile keeps what it shows.
QString HealthTilePicture(int healthPercent, float scale);
QString PerformanceTilePicture(int performancePercent, float scale);
// The temperature tile's picture by degrees Celsius whatever unit is shown:
// normal up to 49 (and for no reading), average from 50 to 65, high above.
QString TemperatureTilePicture(int celsius, float scale);

// Writes a tile's value (the temperature, health or performance figure) in
// the tiles' large italic; a text too long for the room before the sign of
// the tile's picture ("Not Supported") takes a smaller size, on two lines
// when one is too short. Every writer of a tile value goes through here.
void SetTileValue(QLabel *value, const QString &valueText);

// Fills the temperature tile: the text in the unit setting's unit ("Not
// Supported" for no reading, 0) and the picture of its band.
void ShowTemperature(DiskStatus &page, int celsius, const QString &unitSetting, float scale);

// Computes the health figure into page.Figures and fills the health tile.
void GetSmartHealthPercent(DiskStatus &page, const monitor::SmartData &smart);
// Computes the performance figure and text into page.Figures and fills the
// performance tile.
void GetSmartPerformancePercent(DiskStatus &page, const monitor::SmartData &smart);

// Fills the details block for the drive-list entry whose item data is
// `entryData` (128 + disk number) and whose drive node has the id
// `driveId`, and the main window's overall result and serial line. Call it
// after GetSmartHealthPercent: the remaining life uses that figure. Makes
// the disk's node gApp.SelectedDrive (null when there is none).
void FillDiskStatus(DiskStatus &page, const monitor::SmartData &smart, int entryData, int driveId,
                    QLabel *resultLabel, QLabel *serialNumValLabel);
