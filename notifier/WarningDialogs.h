// The notifier's three warnings: SmartWarning (the temperature reached the
// warning threshold), ShutDownWarning (it reached the shut-down threshold)
// and HealthWarning (a disk's health is low). Frameless, fixed size, scaled
// by the screen's DPI and laid out per language, dragged by their top 27
// pixel rows. They only hide again and record the user's do-not-show
// choice; the polls fill in the disk line and show them, the controller
// connects Shut Down.
#pragma once

#include "notifier/WarningForms.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

// One warning's rectangles at 96 DPI for a language: the dialog's size, the
// sizes of the frame and the title strip (their positions come from the
// form), and the rectangle of every other widget (empty for one the dialog
// lacks).
struct WarningGeometry
{
    QSize dialog;
    QSize frame;
    QSize title;
    QRect image;
    QRect heading;
    QRect mediaName;
    QRect warningText;
    QRect recoverText;
    QRect ok;
    QRect shutDown;
    QRect clone;
    QRect recoverData;
    QRect checkBox;
    QRect dontShow;
};

enum class WarningKind { Smart, ShutDown, Health };
WarningGeometry WarningGeometryFor(WarningKind kind, int language);

// The button styles of a picture folder (empty without one): the big
// button with its hover picture, the medium one with one picture for all
// four states.
QString BigButtonStyle(const QString &folder);
QString MediumButtonStyle(const QString &folder);

// What the three share: the drag, the layout record and its applier, the
// look of the texts and buttons.
class WarningDialogBase : public QDialog
{
    Q_OBJECT
public:
    const WarningGeometry &DpiGeometry() const { return m_DpiGeometry; }
    // Lays the dialog out for gNotifier.UiLanguage at the current scale.
    void SetDpiGeometry();

protected:
    WarningDialogBase(QWidget *parent, WarningKind kind);
    // After the form's setupUi: the window's flags, title and palette, the
    // layout and the look.
    void FinishConstruction(Ui_WarningParts *parts);
    void InitUi();
    // The class's own texts (title strip, heading, warning text, ...).
    virtual void SetOwnTexts() = 0;
    virtual void RetranslateForm() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

    QPoint m_DragOffset;
    WarningGeometry m_DpiGeometry;

private:
    WarningKind m_kind;
    Ui_WarningParts *m_parts = nullptr;
};

// The two temperature warnings carry Shut Down; when the system does not
// switch off, the dialog says why in place of its warning text until it is
// hidden.
class TemperatureWarningBase : public WarningDialogBase
{
    Q_OBJECT
public:
    void ShowShutDownProblem(const QString &sentence);

protected:
    using WarningDialogBase::WarningDialogBase;
    void hideEvent(QHideEvent *event) override;
};

class SmartWarning : public TemperatureWarningBase, public Ui_SmartWarningDialog
{
    Q_OBJECT
public:
    explicit SmartWarning(QWidget *parent = nullptr);

public slots:
    // Ignore: the box's state mutes the temperature warning (in memory).
    void OnOk();

protected:
    void SetOwnTexts() override;
    void RetranslateForm() override { retranslateUi(this); }
};

class ShutDownWarning : public TemperatureWarningBase, public Ui_SmartShutdownDialog
{
    Q_OBJECT
public:
    explicit ShutDownWarning(QWidget *parent = nullptr);

public slots:
    void OnOk();

protected:
    void SetOwnTexts() override;
    void RetranslateForm() override { retranslateUi(this); }
};

class HealthWarning : public WarningDialogBase, public Ui_HealthWarningDialog
{
    Q_OBJECT
public:
    explicit HealthWarning(QWidget *parent = nullptr);

    // The warned disk's model, set by the health check before it shows the
    // dialog; Clone Disk leaves it without blanks.
    QString m_DiskName;

public slots:
    // Ignore: with the box checked "HealthDontShow" is stored.
    void OnOk();
    // Clone Disk: hides, then starts the drive monitor on its clone page
    // for m_DiskName unless it runs.
    void OnLaunchDriveMonitorApplication();
    // Recover Data: hides, then starts the main program unless it runs.
    void OnLaunchDataZozozudiApplication();

protected:
    void SetOwnTexts() override;
    void RetranslateForm() override { retranslateUi(this); }
};
