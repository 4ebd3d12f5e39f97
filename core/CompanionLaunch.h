// Starting a sibling program of the suite from the program folder.
#pragma once

// What GlobalApp::LaunchCompanionTool does, with its result: true when the
// program started. Callers that end the program afterwards need to know.
bool LaunchCompanionProgram(int launchType, int toolId);
