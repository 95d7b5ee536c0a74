#pragma once
// A lower folder of the program never includes a higher one. Where its work
// must reach up (the image store starting a hanging, a viewer telling the
// navigation window), the lower folder declares a hook (a std::function or an
// interface pointer) in its own header, and the shell sets every such hook
// here, once, when the controller form is made.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Sets every hook that a lower folder declares for a higher one.
void SetLayerHooks();

struct LayerHookState
{
    std::string name;
    bool set = false;
};

// Each hook by name and whether it is set: the program's wiring is checked by
// a test that makes the controller form and finds none unset.
std::vector<LayerHookState> LayerHookStates();

namespace layerhooks {
// Converts to the type of any member, in unevaluated code only.
struct AnyMember
{
    template <class T>
    operator T() const;
};

// The number of members of a struct of hooks, counted by the compiler: the
// most initialisers it can be brace-initialised from.
template <class Calls, class... Members>
constexpr std::size_t MemberCount()
{
    if constexpr (requires { Calls{Members{}..., AnyMember{}}; })
        return MemberCount<Calls, Members..., AnyMember>();
    else
        return sizeof...(Members);
}

// One member of a struct of hooks: its name, and a pointer to it, read on the
// one object the list is checked on.
template <class Calls>
struct HookMember
{
    template <class Owner, class T>
        requires std::is_base_of_v<Owner, Calls>
    HookMember(const char* memberName, T Owner::*member)
        : name(memberName), isSet([member](const Calls& calls) { return static_cast<bool>(calls.*member); })
    {
    }

    const char* name;
    std::function<bool(const Calls&)> isSet;
};
} // namespace layerhooks

// One entry of a list of hooks: the member spelled once, as a pointer to the
// member of the type of `calls`, so that the name a state is reported under
// is the member the compiler found, never a copy written beside it, and an
// entry cannot read a member of the same name on another object: each is
// read on the object handed to AddHookStates.
// clang-format off
#define DEVODIR_HOOK_STATE(calls, member) {#member, &std::remove_cvref_t<decltype(calls)>::member}
// clang-format on

// A hook that is one member of a class whose other members are no hooks (a
// form, the image store): its state read where it stands.
#define DEVODIR_ONE_HOOK_STATE(object, member) LayerHookState{#member, static_cast<bool>((object).member)}

// Adds the states of one struct's hooks, each "<owner>.<member>". C++ cannot
// list a struct's members, so the lists are written beside the structs'
// settings with DEVODIR_HOOK_STATE; the compiler counts the members, and a
// list that names one member twice, or fewer (or more) members than its struct
// has, adds a state of its own that is never set, so that the wiring test
// names the struct whose new hook nobody checks. `nested` members or bases of
// the struct are structs of hooks with lists of their own.
template <class Calls, std::size_t N>
void AddHookStates(std::vector<LayerHookState>& states, const std::string& owner, const Calls& calls,
                   const layerhooks::HookMember<Calls> (&members)[N], std::size_t nested = 0)
{
    static_assert(std::is_aggregate_v<Calls>, "the members of a struct with constructors cannot be counted");
    std::set<std::string> named;
    for (const layerhooks::HookMember<Calls>& member : members) {
        const std::string name = member.name;
        states.push_back({owner + "." + name, member.isSet(calls)});
        if (!named.insert(name).second)
            states.push_back({owner + ": its list names " + name + " twice", false});
    }
    constexpr std::size_t count = layerhooks::MemberCount<Calls>();
    if (N + nested != count)
        states.push_back({owner + ": its list names " + std::to_string(N + nested) + " of the " +
                              std::to_string(count) + " members of its struct",
                          false});
}
