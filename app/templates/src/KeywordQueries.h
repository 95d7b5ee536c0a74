#pragma once
// The keywords of the study shown, in the keyword window (TStatusInfoFrm):
// the keywords the "DEFAULT" server knows, those the study carries, and the
// study's deletion lock. GUI thread only; exceptions pass to the caller.

#include "IODQueryFrame.h"

class IQVDataset;

// Lists every keyword ("Nein", unticked), then asks for the study's values
// (queryIODBuzzwordValues) and lock (queryIODPreventDeleteFlag) after a
// complete answer. The tree's update is closed on every way out. The study
// row carries the server key (9913,1032), else the study key is empty.
IODQueryEnd queryIODBuzzwords(IQVDataset* study);
// Ticks the keywords the study carries and shows their texts in column 0.
IODQueryEnd queryIODBuzzwordValues(IQVDataset* study);
// Sets DeleteBox to whether the study's deletion lock is on.
IODQueryEnd queryIODPreventDeleteFlag(IQVDataset* study);
