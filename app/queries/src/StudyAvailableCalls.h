#pragma once
// A server message names a study that is available again. Built with the
// reported mark and the offline studies.

class IQVDataset;

// TNEWDATAFORM::MarkStudyAvailable: clears the request state of every
// navigation-tree item of the message's study (0020,000D). The caller keeps
// the dataset.
void MarkStudyAvailable(IQVDataset* message);
