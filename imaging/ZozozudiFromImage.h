// The recover-from-image page, a page of the main window. Until its
// controls are built it shows that it is not available yet, and the
// operations the main window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class ZozozudiFromImage : public QWidget
{
    Q_OBJECT
public:
    explicit ZozozudiFromImage(QWidget *parent = nullptr);

    void ApplyScrollBarStyle();
    void ApplyThemePalette();
    void ApplyButtonStyle();
    void ReloadImageList();
    void HideVolumeArea();
    void ResetDeepScanSlider();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnSetSliderImage();
};
