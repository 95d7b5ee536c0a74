#pragma once
// Small helpers the study tree units share.

#include "TQVString.h"

#include <functional>
#include <string>
#include <string_view>

class TElTree;
class TElTreeItem;
class TItemData;

namespace studytree {

// The record of an item, or null.
TItemData* RecordOf(TElTreeItem* item);

// The kind of a row (by its modality in upper case and its SOP class) that
// the study trees show only when the server's settings ask for it, and the
// settings do not: "SR", "PDF", "PR", "RTDOSE", "RTSTRUCT" or "RTPLAN"; null
// for a row they show.
const char* HiddenRowKind(const TQVString& upperModality, const TQVString& sopClass);
// Whether rows of the modality (in upper case) are documents the trees list
// as such when the settings ask for them: SR, PR, RTDOSE, RTSTRUCT, RTPLAN.
bool IsListedDocumentKind(const TQVString& upperModality);

// Whether the tree is the navigation window's patient tree (asked through
// the form's seam; no navigation window: never).
bool IsNavigatorTree(const std::function<TElTree*()>& navigatorTree, TElTree* tree);

// Case-insensitive text comparison folding only the ASCII letters: the
// difference at the first differing position, else the difference of the
// lengths.
int CompareTextNoCase(const TQVString& a, const TQVString& b);
int CompareViewNoCase(std::string_view a, std::string_view b);

// The sort key of a patient row: its caption with the ASCII letters folded
// as CompareTextNoCase folds them, so the keys' byte order is the order the
// tree's compare handler gives patients. False (no key) for any other row,
// and while a called study's patient goes first (that rule looks into the
// studies and stays with the compare handler).
bool PatientSortKey(TElTreeItem* item, std::string& key);

// A study's order values as the study trees read them from its row: the
// date and time as they are ordered, as the row holds them, and the row's
// modality.
struct StudyOrder
{
    std::string_view When;
    std::string_view DicomWhen;
    std::string_view Modality;
};

// The texts behind a StudyOrder that could not be kept in the record.
struct StudyOrderTexts
{
    TQVString When;
    TQVString DicomWhen;
    TQVString Modality;
};

// The record's study order values, made from its row and kept in the record
// when it has none yet (the views stay valid until the record's values or
// `texts` change). The record must have a row.
StudyOrder StudyOrderOf(TItemData& record, StudyOrderTexts& texts);
// The same from the texts its row holds (date, time, modality), read before
// by the caller; the record's values are made again from them.
StudyOrder MakeStudyOrder(TItemData& record, const TQVString& dicomDate, const TQVString& dicomTime,
                          const TQVString& modality, StudyOrderTexts& texts);

} // namespace studytree
