#pragma once
// The shortcuts of the user. Built with the window presets and shortcut
// storage.

class IQVDataset;

// TNEWDATAFORM::AddShortcutRow: one shortcut or mouse assignment row of the
// server; the caller keeps it.
void AddShortcutRow(IQVDataset* row);
