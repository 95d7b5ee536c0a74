#include "ToolWindowSupport.h"

#include "TElTree.h"

namespace navtest {

ToolWindowTest::ToolWindowTest() = default;

ToolWindowTest::~ToolWindowTest()
{
    window.reset();
    MenuBands[0] = nullptr;
    band.reset();
}

TNEWTOPFORM_R* ToolWindowTest::MakeBand()
{
    band = std::make_unique<TNEWTOPFORM_R>(nullptr, MenuBandCommandCalls(viewers, nullptr));
    MenuBands[0] = band.get();
    return band.get();
}

std::vector<std::string> ToolWindowTest::Captions(TElTree* tree)
{
    std::vector<std::string> captions;
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i)
        captions.push_back(tree->Items().RootItem(i)->Text());
    return captions;
}

std::vector<intptr_t> ToolWindowTest::Tags(TElTree* tree)
{
    std::vector<intptr_t> tags;
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i)
        tags.push_back(tree->Items().RootItem(i)->Tag);
    return tags;
}

} // namespace navtest
