/*
 * Decides which result rows the study trees leave out, and supplies their record lookup and text
 * comparison. HiddenRowKind reads the Query switches on each call, so a changed setting counts
 * from the next row on.
 */
#include "StudyTreeInternal.h"

#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

namespace studytree {

const char* HiddenRowKind(const TQVString& upperModality, const TQVString& sopClass)
{
    static constexpr const char* PdfSopClass = "1.2.840.10008.5.1.4.1.1.104.1";
    if (upperModality == "SR" && !QuerySRReports)
        return "SR";
    // PDF documents are told by SOP class, whatever their modality. An "SR" row of this class is
    // reported as "SR" when both switches are off, because that test comes first.
    if (sopClass == PdfSopClass && !QueryPDFReports)
        return "PDF";
    if (upperModality == "PR" && !QueryPR)
        return "PR";
    if (upperModality == "RTDOSE" && !QueryRTDOSE)
        return "RTDOSE";
    if (upperModality == "RTSTRUCT" && !QueryRTSTRUCT)
        return "RTSTRUCT";
    if (upperModality == "RTPLAN" && !QueryRTPLAN)
        return "RTPLAN";
    return nullptr;
}

bool IsListedDocumentKind(const TQVString& upperModality)
{
    return upperModality == "SR" || upperModality == "PR" || upperModality == "RTDOSE" ||
           upperModality == "RTSTRUCT" || upperModality == "RTPLAN";
}

TItemData* RecordOf(TElTreeItem* item)
{
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

bool IsNavigatorTree(const std::function<TElTree*()>& navigatorTree, TElTree* tree)
{
    // The function is tested before the call, since calling an empty std::function throws.
    return tree != nullptr && navigatorTree && navigatorTree() == tree;
}

int CompareTextNoCase(const TQVString& a, const TQVString& b)
{
    return CompareViewNoCase(a, b);
}

int CompareViewNoCase(std::string_view a, std::string_view b)
{
    // Works on unsigned bytes, so bytes above 127 stay positive and unfolded.
    const auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : int(c); };
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
        if (d != 0) {
            return d;
        }
    }
    // Reached when one text begins the other: "ct" against "CT2" gives 2 - 3 = -1, so the shorter
    // comes first.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

} // namespace studytree
