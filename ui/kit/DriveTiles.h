// The selectable tiles of the source and category pages: a physical disk,
// a volume or location, a file category. Each is a flat, checkable button
// with a check button on its left that mirrors it, and a frame label that
// shows the theme's hover frame while the mouse is over the tile. Owners
// fill the labels and pictures directly and act on the signals.
#pragma once

#include <QPushButton>

class ElidedLabel;
class MyButton;
class QGridLayout;
class QLabel;

class KitTileButton : public QPushButton
{
    Q_OBJECT
public:
    ~KitTileButton() override;

    QLabel *m_pFrameLabel = nullptr;
    QPushButton *m_pCheckButton = nullptr;
    QLabel *m_pIconLabel = nullptr;
    // The drive list's build (DriveListBuild) the tile's id was taken
    // from; zero for tiles of no listed drive.
    quint64 m_listBuild = 0;

protected:
    // Tile and frame label sizes in design pixels; the check button is a
    // MyButton or, for the disk tile, a plain push button; `checkGap` is the
    // least width of the column between check button and frame label.
    KitTileButton(const QSize &tileSize, const QSize &frameSize, int checkGap, bool plainCheckButton,
                  int iconSide, QWidget *parent);

    // The grid on the frame label that holds the icon and the texts.
    QGridLayout *InnerGrid() const { return m_innerGrid; }

    // Tile clicked: the check button takes the tile's state; check button
    // clicked: the tile takes the check button's.
    void CheckButtonFollowsTile();
    void TileFollowsCheckButton();

    virtual void EmitEnter() = 0;
    virtual void EmitLeave() = 0;
    virtual void EmitPressed() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QGridLayout *m_innerGrid = nullptr;
};

// A physical disk: icon, name above size, and the info button that opens
// the drive-information popup the owner gives it. Signals carry the disk id.
class CustomHardDriveButton : public KitTileButton
{
    Q_OBJECT
public:
    explicit CustomHardDriveButton(QWidget *parent = nullptr);
    ~CustomHardDriveButton() override;

    void SetDiskId(const QString &diskId);
    QString GetDiskId() const;

    ElidedLabel *m_pNameLabel = nullptr;
    QLabel *m_pSizeLabel = nullptr;
    QPushButton *m_pInfoButton = nullptr;

signals:
    void OnMouseLeave(const QString &diskId);
    void OnMouseEnter(const QString &diskId);
    void OnItemClicked(const QString &diskId);
    void MousePressed(const QString &diskId);
    void MousePressed();

public slots:
    void OnCustomHardDriveClicked();
    void OnBtnCustomHardDriveClicked();
    // Says MousePressed(); nothing is connected to it.
    void OnMousePressed();

protected:
    void EmitEnter() override;
    void EmitLeave() override;
    void EmitPressed() override;

private:
    QString m_diskId;
};

// A volume (name, details) or, in the location style, a place such as
// "Desktop" or "Choose Location" (title, description). Signals carry the
// volume id (the optical drive number for an optical drive).
class CustomVolumeButton : public KitTileButton
{
    Q_OBJECT
public:
    CustomVolumeButton(quint8 locationStyle, QWidget *parent = nullptr);
    ~CustomVolumeButton() override;

    void SetVolumeId(const QString &volumeId);
    QString GetVolumeId() const;
    void SetOpticalDrive(quint8 optical);
    quint8 IsOpticalDrive() const;
    void SetOpticalDriveKey(quint64 key);
    quint64 GetOpticalDriveKey() const;

    // Volume style.
    ElidedLabel *m_pNameLabel = nullptr;
    QLabel *m_pSpacerLabel = nullptr;
    QLabel *m_pDetailsLabel = nullptr;
    // Location style.
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pDescriptionLabel = nullptr;

signals:
    void OnMouseLeave(const QString &volumeId);
    void OnMouseEnter(const QString &volumeId);
    void OnItemClicked(const QString &volumeId);
    void MousePressed(const QString &volumeId);

public slots:
    void OnCustomDriveClicked();
    void OnBtnCustomDriveClicked();

protected:
    void EmitEnter() override;
    void EmitLeave() override;
    void EmitPressed() override;

private:
    QString m_volumeId;
    quint8 m_optical = 0;
    quint64 m_opticalKey = 0;
    quint8 m_locationStyle = 0;
};

// A file category of the what-to-recover page: icon and one text.
class CustomWhatToRecoverButton : public KitTileButton
{
    Q_OBJECT
public:
    explicit CustomWhatToRecoverButton(QWidget *parent = nullptr);
    ~CustomWhatToRecoverButton() override;

    QLabel *m_pTextLabel = nullptr;

signals:
    void OnMouseLeave();
    void OnMouseEnter();
    void OnItemClicked();
    void MousePressed();

public slots:
    void OnCustomWhatToRecoverClicked();
    void OnBtnCustomWhatToRecoverClicked();

protected:
    void EmitEnter() override;
    void EmitLeave() override;
    void EmitPressed() override;
};
