// The confirmation before the chosen USB drive is erased; the recovery-drive
// window also turns it into its no-connection notice. It decides nothing:
// the window sets its texts and connects its buttons.
#pragma once

#include "bootable/BootableForms.h"
#include "bootable/DialogDrag.h"

#include <QDialog>

class WarningClass : public QDialog, public Ui::WarningDlg
{
    Q_OBJECT
public:
    explicit WarningClass(QWidget *parent = nullptr);

    // The rectangles at the scale; the same for every language.
    void SetLanguageGeometry();

public slots:
    void OnOk();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetOwnTexts();

    DialogDrag m_drag{false};
};
