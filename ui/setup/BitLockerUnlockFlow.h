// The unlock of a BitLocker volume as every page that lists volumes runs
// it (the drive list, Recover From Image, the disk-image pages and the
// virtual-machine page, whose volume is read through the virtual disk when
// `device` is not open): the wait dialog "Validating encrypted drive", the
// one credentials dialog (BitlockerDlg: a password or recovery password
// typed, or a startup key file ".BEK" picked with its browse button) unless
// the volume has a clear key, then UnlockBitLockerVolume
// (disk/BitLockerVolume.h) through the installed engine. A failure shows
// one "Failed Scan" message whose body asks for the drive or the password
// to be checked (the user may try again); Cancel, an empty password or an
// empty key path end silently. Neither leaves a key context (an earlier one
// is released first) or BitLocker mode behind; on success the key context
// is in the volume's record and the volume is named, BitLocker mode is left
// to the caller. GUI thread only; no scan may run meanwhile.
#pragma once

#include <QRect>

class QWidget;
struct Drive;
namespace platform {
class RawDevice;
}

// `context` names the translation context of the texts.
bool UnlockBitLockerWithDialog(QWidget *parent, const QRect &area, const char *context, Drive &drive,
                               const platform::RawDevice &device);
