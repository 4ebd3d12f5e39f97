// A few pictures of testsrc as a raw Annex B stream made by ffmpeg, for
// the mux steps, which turn the stream into a timed movie before ffmpeg
// runs. Empty when ffmpeg cannot make it.
#pragma once

#include "tests/support/ProgramOutput.h"

#include <QByteArray>

inline QByteArray EncodedRawStream(bool hevc)
{
    QStringList arguments = {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=25:duration=0.4", "-pix_fmt", "yuv420p", "-threads", "1"};
    if (hevc)
        arguments << "-c:v" << "libx265" << "-x265-params" << "log-level=error:pools=1:frame-threads=1" << "-f" << "hevc" << "-";
    else
        arguments << "-c:v" << "libx264" << "-f" << "h264" << "-";
    return RunProgramBytes(QStringLiteral("ffmpeg"), arguments);
}
