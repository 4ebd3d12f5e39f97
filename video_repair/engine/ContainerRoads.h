// The rows of the road table whose roads rebuild the container themselves
// (AVI and DivX so far), each over the job's open video and reference.
#pragma once

struct VideoRoads;

void AddContainerRebuildRoads(VideoRoads &roads);
