// The Windows fonts the forms name ("Segoe UI" and its Semibold, Light and
// Semilight cuts, "Helvetica Neue") are drawn in Roboto where this system
// lacks them.
#pragma once

namespace platform {

// Once at a program's start-up, after its own fonts are registered.
void InstallFontSubstitutes();

} // namespace platform
