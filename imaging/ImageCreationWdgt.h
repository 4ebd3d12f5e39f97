// The image-creation page, a page of the main window. Until its controls
// are built it shows that it is not available yet, and the operations the
// main window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class ImageCreationWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit ImageCreationWdgt(QWidget *parent = nullptr);

    void ApplyScrollBarStyle();
    void ApplyBackButtonStyle();
    void ApplyThemePalette();
    void ResetPage();
    void StartImaging(const QString &imagePath, const QString &rangeStart, const QString &rangeEnd);
    void ConfirmClose();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnBackPage();
};
