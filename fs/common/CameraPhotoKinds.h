// The camera and photo kinds whose deleted files the readers identify from
// their first data sector while they list them.
#pragma once

#include <QString>

// The extension (upper case, without the dot) is a camera or photo kind.
bool IsCameraPhotoKind(const QString &extension);

// The text after the name's last "." is a camera or photo kind (in any
// case); a name without a dot, or ending in one, is not.
bool IsCameraPhotoExtension(const QString &name);
