// The type of a virtual-machine disk file, told by its name alone: the text
// after the last "." of the file name (the whole name when it has none),
// upper-cased, against the suffixes (QCOW2 images by "QCOW2" or "QCOW"). The image page and the image
// search use the same rule.
#pragma once

#include <QString>

enum VmImageTypeCode { VmImageUnknown = 0, VmImageVmdk = 1, VmImageVdi = 2, VmImageVhd = 3, VmImageVhdx = 4, VmImageQcow2 = 5 };

// The VmImageTypeCode of a file name (no folder part); 0 when none fits.
int VmImageTypeOfName(const QString &fileName);
// The same for a path: its file name after the last "/".
int VmImageTypeOfPath(const QString &path);
// The list's type text of a code ("   VMware (VMDK)"); empty for 0.
QString VmImageTypeText(int type);
