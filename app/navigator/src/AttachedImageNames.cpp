/*
 * Finds the attached entry a new file name meets without walking the whole list, through two hash
 * maps per list: one by the lowered name, one by that name less its last four characters. First
 * and Removing go through namesOf, which builds a list's maps anew when its count, first or last
 * entry differs from what was noted. Added extends the maps only when they were current up to the
 * entry before. A hash only narrows the search: lookUp takes the name again from the entry before
 * it accepts it. The maps hold list iterators, so an entry has to be reported to Removing while it
 * is still in the list.
 */
#include "AttachedImageNames.h"

#include "QVTextHelpers.h"
#include "SeriesImageRow.h"
#include "TListView.h"

#include <functional>
#include <iterator>
#include <limits>

namespace {

// Characters a picture's name has beyond its object's (".jpg").
constexpr size_t PictureSuffix = 4;

size_t HashOf(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

std::string_view LastPart(std::string_view path)
{
    if (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    // A path without a separator has no last part here: "a/b" and "a/b/" give "b", but "b" alone
    // gives an empty name.
    const size_t at = path.find_last_of("\\/");
    return at == std::string_view::npos ? std::string_view() : path.substr(at + 1);
}

bool IsAsciiText(std::string_view text)
{
    // Where char is signed, bytes from 0x80 are negative; without the cast they would pass as
    // ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string NameOf(const TListItem* entry)
{
    if (entry == nullptr)
        return std::string();
    return AttachedImageNames::LoweredName(ImageFileOf(*entry));
}

} // namespace

std::string AttachedImageNames::LoweredName(std::string_view path)
{
    const std::string_view part = LastPart(path);
    if (!IsAsciiText(part))
        return AnsiLowerCase(part);
    std::string lowered(part);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

void AttachedImageNames::add(Names& names, Place at)
{
    const std::string name = NameOf(*at);
    // Orders only grow until the maps are built anew. A removed entry leaves a gap, but the rest
    // still sort as they stand in the list.
    const uint64_t order = names.NextOrder++;
    // Added at the end: the last order of its name.
    Refs& byName = names.ByName[HashOf(name)];
    byName.emplace_hint(byName.end(), order, at);
    // A name of exactly four characters is filed too, under the empty shorter name; anything
    // shorter has no entry in the second map.
    if (name.size() >= PictureSuffix) {
        Refs& byShorter = names.ByShorterName[HashOf(std::string_view(name).substr(0, name.size() - PictureSuffix))];
        byShorter.emplace_hint(byShorter.end(), order, at);
    }
}

AttachedImageNames::Names& AttachedImageNames::namesOf(Entries& entries)
{
    // A list not seen before gets an empty record here. That already fits an empty list; any other
    // fails the comparison below and is indexed.
    Names& names = m_lists[&entries];
    const TListItem* front = entries.empty() ? nullptr : entries.front();
    const TListItem* last = entries.empty() ? nullptr : entries.back();
    if (names.Count == entries.size() && names.Front == front && names.Last == last)
        return names;
    // Changed elsewhere (or never seen): its names are taken again.
    names = Names();
    for (Place at = entries.begin(); at != entries.end(); ++at)
        add(names, at);
    noteEnds(names, entries, entries.size());
    return names;
}

void AttachedImageNames::noteEnds(Names& names, const Entries& entries, size_t count)
{
    names.Count = count;
    names.Front = entries.empty() ? nullptr : entries.front();
    names.Last = entries.empty() ? nullptr : entries.back();
}

void AttachedImageNames::lookUp(const RefsByHash& map, std::string_view key, bool shorter, Met& best,
                                uint64_t& bestOrder, Meeting how)
{
    const auto found = map.find(HashOf(key));
    if (found == map.end())
        return;
    // In their order: the first entry of the name is the one met, however
    // many follow it.
    for (const auto& [order, at] : found->second) {
        // bestOrder carries over from the look-up before. With the same name found at order 7, a
        // longer name at order 3 replaces it and one at order 9 ends the walk.
        if (order >= bestOrder)
            return;
        // Another name of the same hash is no match.
        const std::string own = NameOf(*at);
        std::string_view name = own;
        if (shorter) {
            if (name.size() < PictureSuffix)
                continue;
            name.remove_suffix(PictureSuffix);
        }
        if (name != key)
            continue;
        best = Met{how, at};
        bestOrder = order;
        return;
    }
}

AttachedImageNames::Met AttachedImageNames::First(Entries& entries, const std::string& lowerName, bool picture)
{
    const Names& names = namesOf(entries);
    Met best;
    // The highest order there is, so the first match of either look-up wins against it.
    uint64_t bestOrder = std::numeric_limits<uint64_t>::max();
    lookUp(names.ByName, lowerName, false, best, bestOrder, Meeting::SameName);
    // Counted before the second look-up, which may replace the match by an earlier entry of the
    // other kind. At is dereferenced only for a match, since without one it points at no entry.
    if (best.How == Meeting::SameName && m_added.count(*best.At) != 0)
        ++m_repeatedNames;
    // An object "im1" finds "im1.jpg" here, which is filed under the hash of "im1" in the second
    // map. A picture "im1.jpg" finds "im1" in the first map, with its own last four characters cut
    // off.
    if (!picture) {
        lookUp(names.ByShorterName, lowerName, true, best, bestOrder, Meeting::AttachedIsLonger);
    } else if (lowerName.size() >= PictureSuffix) {
        lookUp(names.ByName, std::string_view(lowerName).substr(0, lowerName.size() - PictureSuffix), false, best,
               bestOrder, Meeting::AttachedIsShorter);
    }
    return best;
}

void AttachedImageNames::Added(Entries& entries)
{
    if (entries.empty())
        return;
    // Noted even when the maps are left alone below, because First tells a repeated name by this
    // set.
    m_added.insert(entries.back());
    Names& names = m_lists[&entries];
    // Only a list seen up to the entry before is kept up; any other is
    // looked at again when next asked about.
    const bool first = entries.size() == 1;
    // With five entries now in the list, the record must have counted four and noted the fourth as
    // the last. For the first entry of a list, a fresh record with count 0 and null ends fits.
    if (names.Count + 1 != entries.size() || names.Last != (first ? nullptr : *std::prev(entries.end(), 2)) ||
        names.Front != (first ? nullptr : entries.front()))
        return;
    add(names, std::prev(entries.end()));
    noteEnds(names, entries, entries.size());
}

void AttachedImageNames::Removing(Entries& entries, Place at)
{
    // Done while the entry is still in the list, so that the maps surely hold its place when it is
    // dropped from them.
    Names& names = namesOf(entries);
    m_added.erase(*at);
    const std::string name = NameOf(*at);
    const auto drop = [at](RefsByHash& map, std::string_view key) {
        const auto found = map.find(HashOf(key));
        if (found == map.end())
            return;
        Refs& refs = found->second;
        // The references sort by order, not by place, so the place is searched for. Comparing
        // places drops this very entry, even when others have the same name.
        for (auto it = refs.begin(); it != refs.end(); ++it)
            if (it->second == at) {
                refs.erase(it);
                break;
            }
        if (refs.empty())
            map.erase(found);
    };
    drop(names.ByName, name);
    if (name.size() >= PictureSuffix)
        drop(names.ByShorterName, std::string_view(name).substr(0, name.size() - PictureSuffix));
    // The ends of the list once the entry is out.
    names.Count = entries.size() - 1;
    names.Front = nullptr;
    names.Last = nullptr;
    // At least two entries are in the list here, so stepping past the leaving one stays inside it.
    // Taking a out of a, b, c notes b, c and count 2, which is what namesOf finds once the caller
    // has erased a.
    if (names.Count > 0) {
        auto front = entries.begin();
        if (front == at)
            ++front;
        auto last = std::prev(entries.end());
        if (last == at)
            --last;
        names.Front = *front;
        names.Last = *last;
    }
}
