// The rows of the road table whose roads rebuild the container themselves
// (AVI and DivX, ASF and WMV, FLV, Matroska and WebM, MPEG program streams,
// M2TS) and the DAT re-encoding, each over the job's open video and
// reference.
#pragma once

struct VideoRoads;

void AddContainerRebuildRoads(VideoRoads &roads);
