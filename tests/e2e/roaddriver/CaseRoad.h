// The forensic edition's new-case road (CaseRoad.cpp), chosen by
// SX_ROAD_CASE.
#pragma once

class QObject;

QObject *NewCaseRoad();
