// Joining movie parts that lie apart on removable media. The movie finders
// that fill the found-movie list are not part of the engine yet, so there is
// nothing to join: every pass below leaves the results as they are.
#include "signatures/engine/RawFileSys.h"

void RawFileSys::RecordVideoAtom(const quint8 *, quint8, qint64)
{
}

void RawFileSys::ProcessVideoFilesByMdat(quint8)
{
}

void RawFileSys::ProcessVideoFilesByMoov(quint8)
{
}

void RunVideoPostProcessing(RawFileSys &, quint8)
{
}
