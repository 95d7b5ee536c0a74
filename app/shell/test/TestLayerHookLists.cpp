// The lists by which the wiring check reads a struct of hooks: a list that
// does not name each member of its struct exactly once reports itself as an
// unset hook, so that the check fails instead of passing over a member.

#include "LayerHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

struct TwoHooks {
    std::function<void()> First;
    std::function<int(int)> Second;
};

std::vector<std::string> UnsetStates(const std::vector<LayerHookState>& states)
{
    std::vector<std::string> unset;
    for (const LayerHookState& state : states)
        if (!state.set)
            unset.push_back(state.name);
    return unset;
}

TEST(LayerHookLists, AListThatDoesNotNameEachMemberOnceReportsItself)
{
    TwoHooks calls;
    calls.First = [] {};
    calls.Second = [](int value) { return value; };

    std::vector<LayerHookState> whole;
    AddHookStates<TwoHooks>(whole, "Calls", calls,
                            {DEVODIR_HOOK_STATE(calls, First), DEVODIR_HOOK_STATE(calls, Second)});
    EXPECT_EQ(UnsetStates(whole), std::vector<std::string>{});
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].name, "Calls.First");
    EXPECT_EQ(whole[1].name, "Calls.Second");

    // As long as the struct: only the name given twice tells that Second is
    // not checked.
    std::vector<LayerHookState> twice;
    AddHookStates<TwoHooks>(twice, "Calls", calls,
                            {DEVODIR_HOOK_STATE(calls, First), DEVODIR_HOOK_STATE(calls, First)});
    EXPECT_EQ(UnsetStates(twice), std::vector<std::string>{"Calls: its list names First twice"});

    std::vector<LayerHookState> short_;
    AddHookStates<TwoHooks>(short_, "Calls", calls, {DEVODIR_HOOK_STATE(calls, Second)});
    EXPECT_EQ(UnsetStates(short_),
              std::vector<std::string>{"Calls: its list names 1 of the 2 members of its struct"});

    // An unset member is reported under its own name.
    calls.Second = nullptr;
    std::vector<LayerHookState> unset;
    AddHookStates<TwoHooks>(unset, "Calls", calls,
                            {DEVODIR_HOOK_STATE(calls, First), DEVODIR_HOOK_STATE(calls, Second)});
    EXPECT_EQ(UnsetStates(unset), std::vector<std::string>{"Calls.Second"});
}

TEST(LayerHookLists, EveryEntryIsReadOnTheObjectTheListIsCheckedOn)
{
    // An entry written with another object of the struct (a copy, an old
    // instance) still reads the object whose wiring is checked: an unset
    // hook cannot pass because its namesake elsewhere is set.
    TwoHooks wired;
    wired.First = [] {};
    TwoHooks checked;
    checked.Second = [](int value) { return value; };

    std::vector<LayerHookState> states;
    AddHookStates<TwoHooks>(states, "Calls", checked,
                            {DEVODIR_HOOK_STATE(wired, First), DEVODIR_HOOK_STATE(wired, Second)});
    EXPECT_EQ(UnsetStates(states), std::vector<std::string>{"Calls.First"});
}

} // namespace
