// The Add File Type view of the raw file formats page. Until its forms are
// built it says that adding file types is not available yet.
#pragma once

#include <QWidget>

class QLabel;

class AddFileTypeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AddFileTypeWidget(QWidget *parent = nullptr);
    ~AddFileTypeWidget() override;

    // The view's background picture of the theme (none without a theme).
    void ApplyThemeBackground();
    // Brings the view back to its first state.
    void ResetToSampleFiles();

    QLabel *BackgroundLabel = nullptr;
    QLabel *NoticeLabel = nullptr;

protected:
    void changeEvent(QEvent *event) override;
};
