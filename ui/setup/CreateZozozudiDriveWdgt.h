// The create-recovery-drive page: it explains the bootable recovery drive,
// and its "Click here" link starts the bootable media creator and ends the
// main program. When the creator cannot be started the main window comes
// back with a message and the program goes on.
#pragma once

#include <QMainWindow>

class QFrame;
class QLabel;
class QPushButton;

class CreateZozozudiDriveWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit CreateZozozudiDriveWdgt(QWidget *parent = nullptr);
    ~CreateZozozudiDriveWdgt() override;

    void ApplyThemePalette();
    void ApplyLinkStyle();

    QFrame *frame = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *LinkButton = nullptr;
    QLabel *m_pHeadingLabel = nullptr;
    QLabel *m_pContentLabel = nullptr;
    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    // Design x from which the rest of the sentence follows the link.
    int m_linkTextX = 65;

public slots:
    void OnMousePressed();
    void OpenLink();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void RetranslateForm();
    void SetupPage();
    void ApplyGeometry();
};
