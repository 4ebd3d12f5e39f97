// The Recover NAS Online page: its heading only; it has no controls and
// lets every mouse event through.
#pragma once

#include <QMainWindow>

class QLabel;

class OnlineNASZozozudiWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit OnlineNASZozozudiWdgt(QWidget *parent = nullptr);
    ~OnlineNASZozozudiWdgt() override;

    void ApplyThemePalette();

    QLabel *m_pHeadingLabel = nullptr;
    QLabel *m_pContentLabel = nullptr;
    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

protected:
    void changeEvent(QEvent *event) override;
};
