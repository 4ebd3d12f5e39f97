// Gives the precompiled-header target one translation unit of its own.
