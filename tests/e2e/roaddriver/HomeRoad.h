// The road of the places a Linux user keeps files (HomeRoad.cpp), chosen by
// SX_ROAD_HOME.
#pragma once

class QObject;

QObject *NewHomeRoad();
