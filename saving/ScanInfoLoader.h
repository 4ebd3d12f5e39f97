// The entries of a kept scan taken back: the stored entry records, read from
// the scan-information file a window at a time (decoded on a thread of their
// own ahead of the filing where the machine has more than one core), go into
// the result model and the File Type view as if the reader had just found
// them. ThreadForSavingScanInfo runs it as the last step of a load, once the
// reader, the drive list and the scanned drive are back; the counts and the
// progress reach the page through that thread's signals.
#pragma once

#include <QtGlobal>

class FoundTreeFeed;
class ThreadForSavingScanInfo;
struct ScanInfoImage;

class ScanInfoLoader
{
public:
    // `feed` takes the tree items of the loaded entries; `thread` is the
    // load's thread, whose signals report them.
    ScanInfoLoader(ThreadForSavingScanInfo &thread, FoundTreeFeed &feed) : m_thread(thread), m_feed(feed) {}

    // Files the image's entry records under the root of `rootKind` until
    // the records end or a stop is requested. A record the model refuses
    // (a folder that is its own ancestor or met twice) is left out; what the
    // file holds beyond its end or a read fault is noted in the image.
    bool LoadEntries(ScanInfoImage &image, quint8 rootKind);

private:
    ThreadForSavingScanInfo &m_thread;
    FoundTreeFeed &m_feed;
};
