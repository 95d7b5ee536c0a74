// The one order of every patient, study and series tree: the patient and
// study of the current external call first, newest studies on top, image
// series before reports and other objects, series by number.
//
// The comparison is a strict weak ordering over siblings: where a kind
// decides ("reports last", "scout parts first"...), two items of the same
// kind go on to the next rule instead of both answering "after"; a missing
// series description compares as the empty text; and time keys are built
// from digits only, so fractional seconds order correctly.

#include "IQVDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeInternal.h"
#include "StudyTreeOrdering.h"
#include "TElTree.h"
#include "TItemData.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using studytree::CompareTextNoCase;

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// The characters of a UTF-8 text, one entry each (a malformed byte is a
// character of its own).
std::vector<std::string> Characters(const TQVString& text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + n > text.size()) {
            n = 1;
        }
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Characters first..first+count-1 (from 1) as far as the text reaches.
TQVString CharPart(const std::vector<std::string>& chars, size_t first, size_t count)
{
    TQVString out;
    for (size_t i = first; i < first + count && i <= chars.size(); ++i) {
        out += chars[i - 1];
    }
    return out;
}

bool IsNonImageStudyModality(const TQVString& modality)
{
    const TQVString upper = AnsiUpperCase(modality);
    return upper == "SR" || upper == "PR" || upper == "RTDOSE" || upper == "RTSTRUCT" || upper == "RTPLAN";
}

// A kind rule: an item of the kind goes after one without it; two items of
// the kind (or two without) leave the decision to the next rule (0).
int KindLast(bool first, bool second)
{
    return first == second ? 0 : (first ? 1 : -1);
}

// "hhmmss" content times as "hh:mm:ss"; an empty time stays empty.
TQVString ContentTimeText(IQVDataset* row)
{
    const TQVString time = rowvalues::Text(row, 0x0008, 0x0033);
    if (time.empty()) {
        return time;
    }
    const auto part = [&](size_t first) {
        return first <= time.size() ? TQVString(time.substr(first - 1, 2)) : TQVString();
    };
    return part(1) + ":" + part(3) + ":" + part(5);
}

int CompareStudies(TElTreeItem* item1, TItemData* d1, TElTreeItem* item2, TItemData* d2)
{
    if (const int kind = KindLast(IsNonImageStudyModality(d1->GetModality()), IsNonImageStudyModality(d2->GetModality()))) {
        return kind;
    }
    if (SelectedStudyOnTop) {
        const bool called1 = studytree::IsCalledStudy(item1);
        const bool called2 = studytree::IsCalledStudy(item2);
        if (called1 && !called2) {
            return -1;
        }
        if (called2 && !called1) {
            return 1;
        }
        if (called1 && called2) {
            return 0;
        }
    }
    studytree::StudyOrderTexts texts1;
    studytree::StudyOrderTexts texts2;
    const studytree::StudyOrder order1 = studytree::StudyOrderOf(*d1, texts1);
    const studytree::StudyOrder order2 = studytree::StudyOrderOf(*d2, texts2);
    const int byDate = -studytree::CompareViewNoCase(order1.When, order2.When);
    const int byModality = -studytree::CompareViewNoCase(order1.Modality, order2.Modality);
    if (SortOnDate) {
        return byDate != 0 ? byDate : byModality;
    }
    return byModality != 0 ? byModality : byDate;
}

// `mammography` chooses the order of a mammography study for the pair; it
// must be the same for every pair of one sibling group.
int CompareSeries(TItemData* d1, TItemData* d2, bool mammography)
{
    IQVDataset* r1 = d1->GetDataset();
    IQVDataset* r2 = d2->GetDataset();
    for (const int kind : {KindLast(d1->IsReport(), d2->IsReport()), KindLast(d1->IsSR(), d2->IsSR()),
                           KindLast(d1->IsPR(), d2->IsPR()), KindLast(d1->IsRTDose(), d2->IsRTDose()),
                           KindLast(d1->IsRTStruct(), d2->IsRTStruct()), KindLast(d1->IsRTPlan(), d2->IsRTPlan())}) {
        if (kind != 0) {
            return kind;
        }
    }
    const int32_t number1 = rowvalues::Int(r1, 0x0020, 0x0011);
    const int32_t number2 = rowvalues::Int(r2, 0x0020, 0x0011);
    if (mammography) {
        const bool mark1 = rowvalues::Int(r1, 0x9913, 0x1077) != 0;
        const bool mark2 = rowvalues::Int(r2, 0x9913, 0x1077) != 0;
        if (const int kind = KindLast(mark1, mark2)) {
            return kind;
        }
        // The later content time first, then the lower series number.
        if (const int byTime = -CompareTextNoCase(ContentTimeText(r1), ContentTimeText(r2))) {
            return Sign(byTime);
        }
        return number1 == number2 ? 0 : (number1 > number2 ? 1 : -1);
    }
    // Scout parts first.
    if (const int kind = KindLast(d2->HasImageRange(), d1->HasImageRange())) {
        return kind;
    }
    if (number1 != number2) {
        return number1 > number2 ? 1 : -1;
    }
    return CompareTextNoCase(rowvalues::Text(r1, 0x0008, 0x103E), rowvalues::Text(r2, 0x0008, 0x103E));
}

// A study's order values packed into one text. Most studies have a plain
// DICOM date and time (fourteen digits, the same ordered and as held) and a
// short modality: one byte 0x80 + the modality's length, the digits two to a
// byte, then the modality; short enough to live inside the record's text
// without a buffer of its own. Else three lengths (the first below 0x80, the
// third 0xFF when the row's date and time are the ordered ones), then the
// texts. Values too long for that are not kept.
constexpr unsigned char CompactOrder = 0x80;
constexpr size_t CompactDigits = 14;
constexpr size_t CompactModality = 7;
constexpr unsigned char SameWhen = 0xFF;

bool IsDigits(std::string_view text)
{
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool PackStudyOrderValues(const studytree::StudyOrderTexts& texts, std::string& packed)
{
    const bool same = texts.DicomWhen == texts.When;
    packed.clear();
    if (same && texts.When.size() == CompactDigits && IsDigits(texts.When) &&
        texts.Modality.size() <= CompactModality) {
        packed.push_back(static_cast<char>(CompactOrder | texts.Modality.size()));
        for (size_t i = 0; i < CompactDigits; i += 2) {
            packed.push_back(static_cast<char>(((texts.When[i] - '0') << 4) | (texts.When[i + 1] - '0')));
        }
        packed += texts.Modality;
        return true;
    }
    if (texts.When.size() >= CompactOrder || texts.Modality.size() >= SameWhen || texts.DicomWhen.size() >= SameWhen) {
        return false;
    }
    packed.reserve(3 + texts.When.size() + texts.Modality.size() + (same ? 0 : texts.DicomWhen.size()));
    packed.push_back(static_cast<char>(texts.When.size()));
    packed.push_back(static_cast<char>(texts.Modality.size()));
    packed.push_back(static_cast<char>(same ? SameWhen : texts.DicomWhen.size()));
    packed += texts.When;
    packed += texts.Modality;
    if (!same) {
        packed += texts.DicomWhen;
    }
    return true;
}

// The views point into `packed` or, for the digits of the short form, into
// texts.When.
studytree::StudyOrder UnpackStudyOrderValues(const std::string& packed, studytree::StudyOrderTexts& texts)
{
    const std::string_view all(packed);
    const auto first = static_cast<unsigned char>(all[0]);
    studytree::StudyOrder order;
    if ((first & CompactOrder) != 0) {
        texts.When.resize(CompactDigits);
        for (size_t i = 0; i < CompactDigits / 2; ++i) {
            const auto pair = static_cast<unsigned char>(all[1 + i]);
            texts.When[2 * i] = static_cast<char>('0' + (pair >> 4));
            texts.When[2 * i + 1] = static_cast<char>('0' + (pair & 0x0F));
        }
        order.When = texts.When;
        order.DicomWhen = order.When;
        order.Modality = all.substr(1 + CompactDigits / 2, first & ~CompactOrder);
        return order;
    }
    const auto modalityLength = static_cast<unsigned char>(all[1]);
    const auto dicomLength = static_cast<unsigned char>(all[2]);
    order.When = all.substr(3, first);
    order.Modality = all.substr(3 + first, modalityLength);
    order.DicomWhen = dicomLength == SameWhen ? order.When : all.substr(3 + first + modalityLength, dicomLength);
    return order;
}

} // namespace

studytree::StudyOrder studytree::StudyOrderOf(TItemData& record, StudyOrderTexts& texts)
{
    if (record.StudyOrderValues().empty()) {
        IQVDataset* row = record.GetDataset();
        return MakeStudyOrder(record, rowvalues::Text(row, 0x0008, 0x0020), rowvalues::Text(row, 0x0008, 0x0030),
                              rowvalues::Text(row, 0x0008, 0x0060), texts);
    }
    return UnpackStudyOrderValues(record.StudyOrderValues(), texts);
}

studytree::StudyOrder studytree::MakeStudyOrder(TItemData& record, const TQVString& dicomDate,
                                                const TQVString& dicomTime, const TQVString& modality,
                                                StudyOrderTexts& texts)
{
    texts.When = DateToSortKey(dicomDate);
    texts.When += TimeToSortKey(dicomTime);
    texts.DicomWhen.reserve(dicomDate.size() + dicomTime.size());
    texts.DicomWhen.assign(dicomDate);
    texts.DicomWhen += dicomTime;
    texts.Modality = modality;
    std::string packed;
    if (!PackStudyOrderValues(texts, packed)) {
        record.SetStudyOrderValues(std::string());
        return StudyOrder{texts.When, texts.DicomWhen, texts.Modality};
    }
    record.SetStudyOrderValues(std::move(packed));
    return UnpackStudyOrderValues(record.StudyOrderValues(), texts);
}

void studytree::CompareTreeItems(TElTreeItem* item1, int32_t& result, TElTreeItem* item2)
{
    result = 0;
    TItemData* d1 = studytree::RecordOf(item1);
    TItemData* d2 = studytree::RecordOf(item2);
    if (d1 == nullptr || d2 == nullptr || d1->GetDataset() == nullptr || d2->GetDataset() == nullptr) {
        return;
    }
    if (d1->IsPatient() && d2->IsPatient()) {
        if (AddedQueryCount == 0 && HasCalledStudy(item1)) {
            if (HasCalledStudy(item2)) {
                return;
            }
            result = -1;
            CalledOrderApplied = true;
            return;
        }
        if (AddedQueryCount == 0 && HasCalledStudy(item2)) {
            result = 1;
            CalledOrderApplied = true;
            return;
        }
        result = Sign(CompareTextNoCase(item1->Text(), item2->Text()));
        return;
    }
    if (d1->IsStudy() && d2->IsStudy()) {
        result = Sign(CompareStudies(item1, d1, item2, d2));
        return;
    }
    // One order for all series of a study: their study's flag decides (the
    // series copy it when they are made). Deciding per pair by the series'
    // own flags would mix two orders among siblings whose flags differ, and
    // sorting would go round in a circle.
    const TItemData* study = item1->Parent() != nullptr && item1->Parent() == item2->Parent()
                                 ? studytree::RecordOf(item1->Parent())
                                 : nullptr;
    const bool mammography = study != nullptr ? study->IsMammo() : d1->IsMammo() && d2->IsMammo();
    result = Sign(CompareSeries(d1, d2, mammography));
}

bool studytree::PatientSortKey(TElTreeItem* item, std::string& key)
{
    if (AddedQueryCount == 0 && !(CalledAccessionNumber.empty() && CalledStudyId.empty())) {
        return false;
    }
    const TItemData* data = RecordOf(item);
    if (data == nullptr || data->GetDataset() == nullptr || !data->IsPatient()) {
        return false;
    }
    const TQVString& caption = item->Text();
    key.resize(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return true;
}

bool RowMatchesCall(IQVDataset* row)
{
    if (row == nullptr) {
        return false;
    }
    if (!CalledStudyId.empty()) {
        return AnsiLowerCase(rowvalues::Text(row, 0x9913, 0x1032)) == AnsiLowerCase(CalledStudyId);
    }
    if (!CalledAccessionNumber.empty()) {
        return AnsiLowerCase(rowvalues::Text(row, 0x0008, 0x0050)) == AnsiLowerCase(CalledAccessionNumber);
    }
    return false;
}

bool studytree::IsCalledStudy(TElTreeItem* studyItem)
{
    TItemData* data = studytree::RecordOf(studyItem);
    const bool called = RowMatchesCall(data != nullptr ? data->GetDataset() : nullptr);
    if (called) {
        CalledOrderApplied = true;
    }
    return called;
}

bool studytree::HasCalledStudy(TElTreeItem* patientItem)
{
    // Asked for both patients of every comparison while sorting: without a
    // called study nothing is lower-cased.
    if (patientItem == nullptr || (CalledAccessionNumber.empty() && CalledStudyId.empty())) {
        return false; // no study was called
    }
    const TQVString accession = AnsiLowerCase(CalledAccessionNumber);
    const TQVString studyId = AnsiLowerCase(CalledStudyId);
    for (TElTreeItem* child = patientItem->GetFirstChild(); child; child = child->GetNextSibling()) {
        TItemData* data = studytree::RecordOf(child);
        IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
        if (row == nullptr) {
            continue;
        }
        if (!accession.empty() && AnsiLowerCase(rowvalues::Text(row, 0x0008, 0x0050)) == accession) {
            return true;
        }
        if (!studyId.empty() && AnsiLowerCase(rowvalues::Text(row, 0x9913, 0x1032)) == studyId) {
            return true;
        }
    }
    return false;
}

TQVString studytree::DateToSortKey(const TQVString& text)
{
    if (text.find("\xC2\xA7") == TQVString::npos) {
        // The rows of folders and media carry the date as shown, day first
        // ("03.09.1995"): compared as it stands, the day would decide
        // before the year and an older study could come first.
        const auto digits = [&text](size_t from, size_t count) {
            for (size_t i = from; i < from + count; ++i)
                if (text[i] < '0' || text[i] > '9')
                    return false;
            return true;
        };
        if (text.size() == 10 && text[2] == '.' && text[5] == '.' && digits(0, 2) && digits(3, 2) && digits(6, 4))
            return text.substr(6, 4) + text.substr(3, 2) + text.substr(0, 2);
        return text; // DICOM dates pass untouched
    }
    // day§month§year: year, month and day without separators.
    const std::vector<std::string> chars = Characters(text);
    return CharPart(chars, 7, 4) + CharPart(chars, 4, 2) + CharPart(chars, 1, 2);
}

TQVString studytree::TimeToSortKey(const TQVString& text)
{
    if (text.size() <= 6) {
        return text;
    }
    // "hh:mm:ss" and DICOM "hhmmss.frac" both become their first six
    // digits before any fraction.
    TQVString digits;
    for (char c : text) {
        if (c == '.' || digits.size() == 6) {
            break;
        }
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}


void studytree::ResetRowElement10C0(IQVDataset* row)
{
    rowvalues::Put(row, 0x9911, 0x10C0, "0");
}

void studytree::MoveNewestStudyPatientToTop(TElTree* tree)
{
    if (tree == nullptr || AddedQueryCount >= 1) {
        return;
    }
    TElTreeItem* newest = nullptr;
    TQVString newestKey;
    // The studies' dates and times as their rows hold them, kept in their
    // records (each row would be read once more here).
    studytree::StudyOrderTexts texts;
    for (TElTreeItem* item = tree->Items().GetFirstNode(); item; item = item->GetNext()) {
        TItemData* data = studytree::RecordOf(item);
        if (data == nullptr || !data->IsStudy()) {
            continue;
        }
        if (data->GetDataset() == nullptr) {
            break;
        }
        const std::string_view key = studytree::StudyOrderOf(*data, texts).DicomWhen;
        if (studytree::CompareViewNoCase(key, newestKey) > 0) {
            newest = item;
            newestKey.assign(key.data(), key.size());
        }
    }
    if (newest != nullptr && newest->Parent() != nullptr && newest->Parent()->Index() > 0) {
        newest->Parent()->MoveToIns(nullptr, 0);
    }
}
