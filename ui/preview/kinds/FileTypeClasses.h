// The file families the preview tells apart by a name's extension alone:
// the text after the last '.', upper-cased, compared whole with a fixed set
// (no prefix match, nothing trimmed; a name without '.' is in no family).
// The sets overlap on purpose: MPE is audio and video, DAT counts as video,
// BAY and IIQ are still images, CR3 is camera raw but in no picture set, and
// the extractors' raw set (embedded JPEG) has IIQ and CR3 but not K25 or DCR.
// Stateless; any thread.
#pragma once

#include <QString>

bool IsAudioFileExtension(QString name);
bool IsVideoFileExtension(QString name);
bool IsDocumentFileExtension(QString name);
// JPEG, JPG, TIFF, TIF, IIQ, PNG, BMP, GIF, BAY.
bool IsImageFileExtension(QString name);
bool IsJpegOrTiffFileExtension(QString name);
// The previewer's camera raw set.
bool IsCameraRawFileExtension(QString name);
// The raw files whose embedded JPEG the extractors write instead.
bool IsEmbeddedJpegRawExtension(QString name);
// The still images and twenty raw kinds: what picture conversion takes.
bool IsPictureFileExtension(QString name);
// The picture set for a bare extension ("jpg", not ".jpg").
bool IsPictureExtension(QString extension);
