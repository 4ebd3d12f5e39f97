// DAT videos (MPEG-1 from video CDs) are repaired by having ffmpeg
// re-encode them into a MOV file named after the video's name before its
// first dot.
#pragma once

#include <QString>

class ThreadVideoRepair;

// "clip.mov" for "clip.part1.dat"; empty parts between dots are dropped.
QString DatOutputName(const QString &inputFileName);

// Runs the re-encoding into the job's work folder; true when ffmpeg ended
// well and wrote a non-empty file. An output name an earlier video of the
// job already wrote is not overwritten.
bool ReencodeDat(ThreadVideoRepair &job, const QString &inputPath);
