#pragma once
// What the user is told when every series slot of the image store is taken
// (GetFreeSeriesSlot answered 999): the line at ERROR in the log, then an
// error box.

#include <string>

void ShowNoFreeSeriesSlotMessage(const std::string& logLine);
