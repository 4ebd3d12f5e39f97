// Under a page's "Physical Disks" tiles: how many disks the last drive-list
// build left out because this user may not read them ("2 disks need
// administrator rights to be read."), and the "Start as Administrator"
// button that starts the program again through pkexec and ends this copy
// once pkexec has started it. Hidden while no disk was refused; without the
// button when the program runs as root already.
#pragma once

#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;

namespace platform {
class AdministratorStart;
}

class RefusedDisksNotice : public QWidget
{
    Q_OBJECT
public:
    explicit RefusedDisksNotice(QWidget *parent);
    ~RefusedDisksNotice() override;

    // The count of the last build, read under the build lock: call it with
    // the tiles, not while holding that lock.
    void Refresh();
    // Placed below the tile list of a section made by CreateTileSection.
    void PlaceIn(QGridLayout *sectionGrid);

    QLabel *m_pTextLabel = nullptr;
    QPushButton *m_pStartButton = nullptr;
    // What ends this copy once the other has started (the application's
    // quit by default).
    std::function<void()> QuitProgram;

protected:
    void changeEvent(QEvent *event) override;

private:
    void ApplyLook();
    void Retranslate();
    void OnStart();

    int m_refused = 0;
    bool m_waiting = false;
    QString m_failure;
    platform::AdministratorStart *m_start = nullptr;
};
