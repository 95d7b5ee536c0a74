#include "StudyTreeInternal.h"

#include "TElTree.h"
#include "TItemData.h"

namespace studytree {

TItemData* RecordOf(TElTreeItem* item)
{
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

bool IsNavigatorTree(const std::function<TElTree*()>& navigatorTree, TElTree* tree)
{
    return tree != nullptr && navigatorTree && navigatorTree() == tree;
}

int CompareTextNoCase(const TQVString& a, const TQVString& b)
{
    return CompareViewNoCase(a, b);
}

int CompareViewNoCase(std::string_view a, std::string_view b)
{
    const auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : int(c); };
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
        if (d != 0) {
            return d;
        }
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

} // namespace studytree
