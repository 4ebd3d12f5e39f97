// The Add File Type view of the raw file formats page: two radio buttons
// choose between adding a file type from sample files (the default, shown
// whenever the view opens) and adding it by hand; below them, on the
// theme's background picture, the chosen way. Every click on a radio
// button starts its way afresh.
#pragma once

#include <QWidget>

class AddHeaderAdvancedWdgtNew;
class ManuallyAddHeaderWdgtNew;
class QLabel;
class QRadioButton;

class AddFileTypeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AddFileTypeWidget(QWidget *parent = nullptr);
    ~AddFileTypeWidget() override;

    // The view's background picture of the theme (none without a theme).
    void ApplyThemeBackground();
    void ApplyThemeRadioButtons();
    void ApplyLanguageGeometry();
    // Called each time the view opens: both ways reset, the sample way shown.
    void ResetToSampleFiles();

    // The radio buttons' sheet of the current theme.
    static QString RadioButtonStyle();

    QRadioButton *DonotKnowRadioButton = nullptr;
    QRadioButton *KnowRadioButton = nullptr;
    QLabel *BackgroundLabel = nullptr;
    ManuallyAddHeaderWdgtNew *ManualForm = nullptr;
    AddHeaderAdvancedWdgtNew *SampleFiles = nullptr;

public slots:
    void OnShowDontKnowWidget();
    void OnShowKnowWidget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetTexts();
    void ShowSampleWay();
};
