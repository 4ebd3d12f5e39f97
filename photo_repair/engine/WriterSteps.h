// The steps the two repaired-JPEG writers take for every picture: cut it out
// into the brand folder's "temp.jpg", scan it on its own, write its repaired
// stream beside it, let the JPEG decoder decide whether it is a picture and
// copy it to its name in the work folder.
#pragma once

#include "photo_repair/engine/PhotoVerdict.h"

#include <QIODevice>
#include <QString>

#include <functional>

class SaveFile;

namespace writer_steps {

// The file-exists question was answered Skip or Skip All: a writer stops.
bool SkipAnswered();

// The brand folder of the pictures being tested, made when missing.
QString BrandFolder();

// Copies length bytes of input from start into out from its position 0, the
// remainder of the length modulo 1024 first, then 1024-byte pieces; stops
// where input ends.
void CopyPicture(QIODevice &input, qint64 start, qint64 length, QIODevice &out);

// Creates the brand folder's "temp.jpg" as RepairState::TempFilePath
// (TempFileState 1) and, when it could be made, has extract write the
// picture into it (UseTempFile 1 from then on).
void ExtractToTempFile(const std::function<void(QIODevice &)> &extract);

// Forgets what the scan of an earlier picture left: its stray bytes, the
// DQT and DHT counts and captured prefixes, the segment index and patch
// flags. The rescan of the next picture then counts and captures its own.
void ForgetEarlierPicture();

// Rescans "temp.jpg" (when TempFileState is 1; it becomes 2) into
// RepairState::SegmentList or, with toSecondList, SecondSegmentList;
// CurrentFileSize and CopyLength become its length.
void RescanTempFile(bool toSecondList);

// Writes the brand folder's file `name` (RepairState::OutputPath) with
// write and checks that it decodes. A picture that does not is kept out of
// the work folder; the first such failure of a file is noted in
// RepairState::LastCheckFailure.
PhotoCheck WriteAndCheck(const QString &name, const std::function<void(QIODevice &)> &write);

// Copies RepairState::OutputPath whole to target; true when target was made.
bool CopyToTarget(SaveFile &saveFile, const QString &target);

// The end of every writer: the brand folder emptied, TempFileState 0.
void CleanUp();

} // namespace writer_steps
