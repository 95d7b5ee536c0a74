#pragma once
// The reconstruction's keys of the main settings file zuvor.ini
// [ViewerSettings] that the MPR dialogs write: integers in decimal, decimal
// numbers with one decimal digit and "." whatever the user's locale.

#include "TQVString.h"

// Writes the settings dialog's keys, each from its program-wide value, in the
// dialog's order.
void WriteMprSettings();

// The destination node the export dialog chose last ("Archiv" when none).
TQVString ReadMprNodeSelection();
// Before every export: MPRImageSelection = 0 and, when a node is chosen,
// MPRNodeSelection = its name.
void StoreMprNodeSelection(const TQVString& node);

// One decimal digit and "." ("5.0", "12.5").
TQVString MprSettingDecimalText(double value);
