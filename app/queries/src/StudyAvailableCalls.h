#pragma once
// A server message names a study that is available again.

class IQVDataset;

// TNEWDATAFORM::MarkStudyAvailable: every offline item of the navigation
// tree whose row carries the message's study instance UID (0020,000D)
// becomes available (archive status 0); its requested flag stays. A message
// without the UID, or with an empty one, changes nothing. The caller keeps
// the dataset.
void MarkStudyAvailable(IQVDataset* message);
