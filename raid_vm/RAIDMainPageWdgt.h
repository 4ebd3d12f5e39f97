// The RAID home page, a page of the main window: a picture, the title and a
// paragraph on what the RAID recovery does. It has no controls of its own:
// the scan bar's Next opens the RAID build dialog.
#pragma once

#include <QWidget>

class QLabel;

class RAIDMainPageWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit RAIDMainPageWdgt(QWidget *parent = nullptr);

    // Text colours and the picture of the theme.
    void SetThemeIcons();
    // The title and description sizes of the interface language.
    void SetLabelSizes();

    QLabel *PictureLabel() const { return m_pPictureLabel; }
    QLabel *TitleLabel() const { return m_pTitleLabel; }
    QLabel *DescriptionLabel() const { return m_pDescriptionLabel; }

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

protected:
    void changeEvent(QEvent *event) override;

private:
    void RetranslatePage();

    QLabel *m_pPictureLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pDescriptionLabel = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
};
