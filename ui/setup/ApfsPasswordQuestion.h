// The password question of an encrypted APFS volume before its scan, the
// same on every page that lists volumes: the password-only form of the
// unlock dialog, the keybag's hint below the line edit, asked again after a
// password that does not unlock the volume, and a sentence when the user
// gives up or the volume's keys cannot be read. The password tried here is
// kept until the scan start takes it (TakeApfsScanPassword) and is never
// written anywhere.
#pragma once

#include "fs/hfs_apfs/QAPFS.h"

#include <QString>

#include <functional>

class QWidget;
struct Drive;

struct ApfsPasswordQuestion
{
    // The keybag's hint of the volume (QAPFS::PasswordHintOf).
    std::function<QString(const Drive &)> lookUpHint;
    // What a password does to the volume (QAPFS::CheckVolumePassword).
    std::function<QAPFS::PasswordCheck(const Drive &, const QString &)> check;

    // The engine's look-up and check.
    static ApfsPasswordQuestion FromEngine();
    // Tests put their own in; an empty one brings back the engine's.
    static ApfsPasswordQuestion &Program();

    // Asks until the password unlocks `drive`'s volume; true with it in
    // `password`. False after a cancel, a question closed unanswered or
    // nothing typed ("the volume is not scanned"), and when the keys cannot
    // be read; the user has been told which.
    bool Ask(const Drive &drive, QWidget *parent, QString &password) const;
};

// Whether `drive` is an APFS volume whose record says it is encrypted.
bool IsEncryptedApfsVolume(const Drive *drive);

// The program-wide question asked for the selected drive when it is an
// encrypted APFS volume, its password kept for the scan start; true for
// any other drive.
bool AskApfsPasswordForScan(QWidget *parent);
// The kept password, handed over once (empty when none was asked).
QString TakeApfsScanPassword();
// Wipes a kept password that no scan took.
void ForgetApfsScanPassword();
