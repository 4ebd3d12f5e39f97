// What a free-cluster examination keeps of the file it last found by its
// content (FreeClusterWalk::StepPastFoundFile): the cluster that file ends
// in and the sector after its end, where the examination of that cluster
// (the next one examined) starts, so that a file beginning right behind it
// in the same cluster is found too.
#pragma once

#include <QtGlobal>

struct FoundFileEnd
{
    quint64 cluster = ~quint64(0);
    quint32 sector = 0;
    // The first sector to examine in `at`; forgets the end either way.
    quint32 Take(quint64 at)
    {
        const quint32 from = at == cluster ? sector : 0;
        cluster = ~quint64(0);
        return from;
    }
    // After StepPastFoundFile at cluster `at` gave `covered` and `resume`.
    void Note(quint64 at, quint64 covered, quint32 resume)
    {
        if (resume) {
            cluster = at + (covered > 1 ? covered : 1);
            sector = resume;
        }
    }
};
