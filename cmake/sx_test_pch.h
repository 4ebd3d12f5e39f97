// Precompiled header of the test programs: the shared one, with the widget
// and QtTest headers nearly every test includes, which are most of a test
// source's compile time.
#pragma once
#ifdef __cplusplus
#include "sx_pch.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets>
#endif
