#pragma once
// The file names of the entries attached to series records (their image
// lists), looked up by name: a scan import attaches each of its files to its
// series after holding it against the entries attached before it, and a
// series of a hundred thousand files held entry by entry against all before
// it takes hours. The names are kept by a hash of the lowered last path
// part, so an entry costs a few words here, not a copy of its name.
//
// One object serves the records of one import. A record's list changed
// behind its back (entries taken out, the list emptied) is looked at again
// as a whole the next time it is asked about.
//
// The entries of one name are kept in their order, so that a name is met
// once, at its first entry: an index naming the same files a hundred
// thousand times would otherwise walk all entries of the name at each.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class TListItem;

class AttachedImageNames
{
public:
    using Entries = std::list<TListItem*>;
    using Place = Entries::iterator;

    // How an entry to attach meets one attached before it.
    enum class Meeting
    {
        Nothing,
        // The same file name, without regard to case.
        SameName,
        // The attached one is the new one's name with four characters more
        // (an object meets its picture "name.jpg").
        AttachedIsLonger,
        // The new one is the attached one's name with four characters more
        // (a picture meets its object).
        AttachedIsShorter,
    };
    struct Met
    {
        Meeting How = Meeting::Nothing;
        Place At{};
    };

    // The file name of a path as the entries are compared: its last part
    // (after one trailing separator is dropped), lowered.
    static std::string LoweredName(std::string_view path);

    // The first attached entry, in the list's order, that an entry named
    // `lowerName` meets: the same name; for an object (not `picture`) an
    // entry four characters longer; for a picture an entry four characters
    // shorter.
    Met First(Entries& entries, const std::string& lowerName, bool picture);
    // The entries that met an entry of the same name attached by this
    // object's import: an index that names files more than once. An entry
    // meeting one listed before the import (the same study opened again from
    // another folder) repeats nothing of the import and is not counted.
    size_t RepeatedNames() const { return m_repeatedNames; }
    // To be told after an entry was added at the end of the list.
    void Added(Entries& entries);
    // To be told before the entry at `at` is taken out of the list.
    void Removing(Entries& entries, Place at);

private:
    // The entries of one hash of a name, by their order in the list.
    using Refs = std::map<uint64_t, Place>;
    using RefsByHash = std::unordered_map<size_t, Refs>;
    struct Names
    {
        // What the list was when last seen, to tell a change made elsewhere.
        size_t Count = 0;
        const TListItem* Front = nullptr;
        const TListItem* Last = nullptr;
        uint64_t NextOrder = 0;
        RefsByHash ByName;
        // By the name less its last four characters.
        RefsByHash ByShorterName;
    };

    Names& namesOf(Entries& entries);
    static void noteEnds(Names& names, const Entries& entries, size_t count);
    static void add(Names& names, Place at);
    static void lookUp(const RefsByHash& map, std::string_view key, bool shorter, Met& best, uint64_t& bestOrder,
                       Meeting how);

    std::unordered_map<const Entries*, Names> m_lists;
    // The entries this object was told of as added.
    std::unordered_set<const TListItem*> m_added;
    size_t m_repeatedNames = 0;
};
