// Names of the files the engine writes into a folder of the run. Two inputs
// of one run may give the same output name (DSC01.ARW from two cards;
// a.b.ARW and a.c.ARW give the same base name): the second must not replace
// the first while both rows of the result list name it.
#pragma once

#include <QString>

// `name` when nothing of that name lies in `folder` (not even a dangling
// link); else "<stem>(2).<ext>", "<stem>(3).<ext>"... whichever is free
// first. The stem is the name before its last "."; a name without one gets
// the number at its end.
QString UniqueWorkName(const QString &folder, const QString &name);
