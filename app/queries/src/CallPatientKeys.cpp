/*
 * Turns the name and value pairs of a study call into patient keys and works out which of them a
 * series query would search by. ReadCallPatientKeys fills the keys, and SearchedCallKeys applies
 * the switches and the empty-value rule for one patient ID. The other two checks build on it, so
 * whether to query and what to report as unsearched follow the same rule.
 */
#include "CallPatientKeys.h"

#include "SettingsGlobals.h"

namespace {

// Ties a call's argument name to its field and its switch. The switch is held by address, so a
// setting changed later counts at the next check.
struct KeyRule
{
    const char* name;
    const TQVString CallPatientKeys::*value;
    const bool* searched;
};

// The single keys besides the patient ID, in the order they are named.
const KeyRule SingleKeys[] = {
    {"pa_familyname", &CallPatientKeys::familyName, &CorbaFindPatientFamilyName},
    {"pa_givenname", &CallPatientKeys::givenName, &CorbaFindPatientGivenName},
    {"pa_birthdate", &CallPatientKeys::birthDate, &CorbaFindPatientBirthDate},
    {"pa_sex", &CallPatientKeys::sex, &CorbaFindPatientSex},
};

} // namespace

TQVString TrimCallValue(const TQVString& value)
{
    size_t first = 0;
    size_t last = value.size();
    // The cast matters for UTF-8: where char is signed, the bytes of an "Ä" are negative and would
    // be trimmed as if they were blanks.
    while (first < last && static_cast<unsigned char>(value[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(value[last - 1]) <= ' ')
        --last;
    return value.substr(first, last - first);
}

CallPatientKeys ReadCallPatientKeys(const CallPairs& pairs)
{
    CallPatientKeys keys;
    for (const auto& [name, value] : pairs) {
        if (name == "pa_familyname") {
            keys.familyName = TrimCallValue(value);
        } else if (name == "pa_givenname") {
            keys.givenName = TrimCallValue(value);
        } else if (name == "pa_sex") {
            keys.sex = TrimCallValue(value);
        } else if (name == "pa_birthdate") {
            keys.birthDate = TrimCallValue(value);
        } else if (name == "pa_id") {
            const TQVString id = TrimCallValue(value);
            if (id.empty() || id == "0")
                continue;
            // With the switch off, the IDs "0", "17", "18" leave just "17": the skipped "0" does
            // not use up the one place.
            if (CorbaKeysmapEnabled || keys.patientIds.empty())
                keys.patientIds.push_back(id);
        }
    }
    return keys;
}

std::vector<std::string> SearchedCallKeys(const TQVString& patientId, const CallPatientKeys& keys)
{
    std::vector<std::string> names;
    if (CorbaFindPatientID && !patientId.empty())
        names.emplace_back("pa_id");
    for (const KeyRule& rule : SingleKeys) {
        if (*rule.searched && !(keys.*rule.value).empty())
            names.emplace_back(rule.name);
    }
    // The sex counts again as soon as another key is searched with it.
    if (names.size() == 1 && names.front() == "pa_sex")
        names.clear();
    return names;
}

bool CallSearchesByAKey(const CallPatientKeys& keys)
{
    if (keys.patientIds.empty())
        return !SearchedCallKeys(TQVString(), keys).empty();
    for (const TQVString& id : keys.patientIds) {
        if (!SearchedCallKeys(id, keys).empty())
            return true;
    }
    return false;
}

std::string UnsearchedCallKeys(const CallPatientKeys& keys)
{
    std::vector<std::string> searched;
    // Without an ID the loop still runs once, with an empty one, just as the call then makes a
    // single query.
    for (const TQVString& id : keys.patientIds.empty() ? std::vector<TQVString>{TQVString()} : keys.patientIds) {
        for (std::string& name : SearchedCallKeys(id, keys))
            searched.push_back(std::move(name));
    }
    const auto isSearched = [&searched](const std::string& name) {
        for (const std::string& taken : searched) {
            if (taken == name)
                return true;
        }
        return false;
    };
    std::string list;
    const auto add = [&list](const char* name) { list += (list.empty() ? "" : ", ") + std::string(name); };
    if (!keys.patientIds.empty() && !isSearched("pa_id"))
        add("pa_id");
    for (const KeyRule& rule : SingleKeys) {
        if (!(keys.*rule.value).empty() && !isSearched(rule.name))
            add(rule.name);
    }
    return list;
}

bool HoldsQueryPattern(const TQVString& value)
{
    // The texts are UTF-8 here; the server reads the separator as the byte
    // 0xA6 of Windows-1252, which "¦" becomes on the wire.
    return value.find_first_of("*?") != TQVString::npos || value.find("\xC2\xA6") != TQVString::npos;
}
