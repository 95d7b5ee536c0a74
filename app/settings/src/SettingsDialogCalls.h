#pragma once
// What other parts of the program ask of the settings dialog.

#include <cstdint>

// Selects the entry of the study-not-found choice (0 ask, 1 newest study,
// 2 study tree; -1 none) in the settings dialog, when it exists.
void SelectStudyNotFoundEntry(int32_t entry);
