// Whether a photo the user picks as the sample can serve the repair with a
// sample, and when it cannot, why, in one sentence the window shows beside
// it. A JPEG sample lends what a damaged photo's header lacks, so it must
// have a whole header and decode itself; a HEIC sample lends its boxes, so
// it must follow a camera profile the rebuild knows.
#pragma once

#include <QString>

struct SampleFitness
{
    bool usable = false;
    QString why; // one sentence when the sample cannot serve
};

// Runs in the window's thread when the sample is picked (it reads the whole
// sample); leaves the engine's HEIC census as it was.
SampleFitness CheckRepairSample(const QString &path);

// The sentence for a HEIC sample that follows no known profile.
QString UnknownHeicSampleSentence(const QString &path);
