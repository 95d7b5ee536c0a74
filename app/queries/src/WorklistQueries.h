#pragma once
// The worklists of the "DEFAULT" server: the user's lists into the
// navigator's list combo, a list's entries (study numbers) and the patient
// and study data of those studies into its list tree ElTree2. All run the
// query frame (IODQueryFrame.h) on the GUI thread.

#include "TQVString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IQVDataset;

// The user's worklists: the combo, the list tree and the kept list datasets
// are emptied first, whether or not the server answers.
void queryIODWPLists();
// The entries of the list; their study numbers, joined by "¦", go to
// queryIODWPListsfromStudyIDs (nothing when none has one).
void queryIODWPStudies(int32_t listId);
// The studies of the request's (9913,1032) as list rows: the caller's
// request gains the return keys and stays the caller's.
void queryIODWPListsfromStudyIDs(IQVDataset& request);

// The list row's patient text of a DICOM person name: "Muster^Hans^^^" is
// "Muster, Hans", "Muster^^Hans" "Muster, , Hans".
TQVString WorklistPatientText(const TQVString& name);

// An answer row of the user's lists becomes the navigator's combo entry
// "#" + id + " " + name and is kept in `datasets` until the next list query.
void AddWPListRow(std::vector<std::unique_ptr<IQVDataset>>& datasets, std::unique_ptr<IQVDataset> row);
// The list id of a combo entry text ("#12 Name": 12); 0 when it has none.
int32_t GetWPListID(const TQVString& entryText);
