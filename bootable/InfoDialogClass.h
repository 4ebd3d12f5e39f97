// The information that the downloaded boot files failed their self-test,
// with "Recreate Boot Media" to start again; the recovery-drive window
// connects its buttons.
#pragma once

#include "bootable/BootableForms.h"
#include "bootable/DialogDrag.h"

#include <QDialog>

class InfoDialogClass : public QDialog, public Ui::InfoDialog
{
    Q_OBJECT
public:
    explicit InfoDialogClass(QWidget *parent = nullptr);

    // The rectangles of gBootable.Language at the scale.
    void SetLanguageGeometry();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetOwnTexts();

    DialogDrag m_drag{true};
};
