// The two questions of the clone flow, both frameless, modal and built
// without a parent: CloneWarning asks before the destination is
// overwritten (source and destination lines, Start and Cancel), and
// DestinitionWarning says that no destination was chosen yet (OK). Both
// drag by their top band and re-translate and re-place themselves on a
// language change.
#pragma once

#include "drive_monitor/app/WindowDrag.h"

#include <QDialog>
#include <QHash>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

// The picture folder of a scale below ":/images/Resources/": exactly 1
// "96-DPI", exactly 1.25 "120-DPI", 1.5 or more "144-DPI", any other scale
// none (empty).
QString ClonePictureFolder(float scale);

// The frameless dialog both are: dragged by its top band.
class CloneDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CloneDialog(QWidget *parent = nullptr) : QDialog(parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    WindowDrag m_drag{DragRule::ScaledTopBand};
};

class CloneWarning : public CloneDialog
{
    Q_OBJECT

public:
    CloneWarning();

    // The rectangles of the active language, times the scale.
    void SetDpiGeometry();
    // Fonts, colours, pictures and texts.
    void InitUi();

    QFrame *MainFrame;
    QLabel *SourceNameLbl;
    QLabel *WarningTxtLbl;
    QLabel *ImageLbl;
    QLabel *WarningLbl;
    QPushButton *StartButton;
    QPushButton *CancelButton;
    QLabel *DestinationNameLbl;
    QLabel *WarningTxtLbl_2;
    QLabel *CenterTitleLabel;
    // The rectangles last applied, unscaled, by object name.
    QHash<QString, QRect> m_DpiGeometry;

protected:
    void changeEvent(QEvent *event) override;

private:
    void RetranslateForm();
};

class DestinitionWarning : public CloneDialog
{
    Q_OBJECT

public:
    explicit DestinitionWarning(QWidget *parent = nullptr);

    void SetDpiGeometry();
    void InitUi();

    QFrame *MainFrame;
    QLabel *WarningTxtLbl;
    QLabel *ImageLbl;
    QPushButton *CloseButton;
    QLabel *WarningTxtLbl_2;
    QLabel *CenterTitleLabel;
    QHash<QString, QRect> m_DpiGeometry;

protected:
    void changeEvent(QEvent *event) override;

private:
    void RetranslateForm();
};
