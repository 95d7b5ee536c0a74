#pragma once
// What the start-up asks of the side panels' patient trees. Built with the
// viewer shell's side panel.

#include <cstdint>

class TElTree;
class TElTreeItem;

// The patient tree of monitor m (from 0); null without its side panel.
TElTree* PatientTree(int32_t monitor);
// Selects the first item of the patient tree of monitor m (from 0) and
// returns it; null when the tree is empty.
TElTreeItem* SelectFirstPatientTreeItem(int32_t monitor);
