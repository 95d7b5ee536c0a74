#pragma once
// The window presets of the user. Built with the window presets and shortcut
// storage.

class IQVDataset;

// TNEWDATAFORM::AddCWPresetRow: one window preset row (a server row or a
// cached dataset); the caller keeps it.
void AddCWPresetRow(IQVDataset* row);
