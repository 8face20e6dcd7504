// Puts every viewer option and the connection target back to its value before parsing, so
// that tests in one process do not see each other's options, and unhooks the program from the
// engine. Call before each test.
#pragma once

void resetViewerSettings();
