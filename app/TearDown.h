// What the main program frees when its event loop has ended, before the
// application object goes: engines, lists and blocks held by GlobalApp.
#pragma once

// Safe to run with nothing created (a second instance that stopped at the
// lock) and to run twice: every step skips what is already gone.
void TearDownGlobalApp();
