// The routes of the ISO BMFF road that index where the samples of the
// damaged movie lie, for the rebuild from the index file that follows.
#pragma once

struct VideoRoads;

void AddMovieIndexRoutes(VideoRoads &roads);
