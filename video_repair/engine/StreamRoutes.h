// The routes of the ISO BMFF road that extract elementary streams and let
// ffmpeg write the repaired movie (HEVC and H.264 with AAC sound, HEVC and
// H.264 with PCM sound), and the "sowt" route, which indexes for the rebuild
// or remuxes.
#pragma once

struct VideoRoads;

void AddStreamRoutes(VideoRoads &roads);
