// The video repair program's pictures under ":/images/96-DPI/",
// ":/images/125-DPI/" and ":/images/144-DPI/".
#pragma once

// Registers the compiled-in pictures; once is enough, more calls are free.
void InitVideoRepairPictures();
