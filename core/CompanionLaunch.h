// Starting a sibling program of the suite from the program folder.
#pragma once

// Makes the program folder the current folder and starts the product's
// sibling of `toolId` there (CompanionLaunchType, CompanionToolId). False
// when the product has no such sibling or it could not be started, so
// that the caller can tell the user instead of ending the program.
bool StartCompanionTool(int launchType, int toolId);
