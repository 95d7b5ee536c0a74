/*
 * Answers query datasets from the database and holds the value matching this needs. A request
 * becomes a list of keys with their tag names; the names pick a view through the route table,
 * SQLite narrows the rows of that view, and MatchQueryValue then decides on the rows that are
 * left. Key values stay in Windows-1252 while the database holds UTF-8, so texts are converted at
 * each crossing. A failed statement or a missing route ends the work early with a note and no
 * rows.
 */
#include "ZazQuery.h"

#include "Cp1252.h"
#include "ZazDatabase.h"
#include "ZazDatasets.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

namespace zaz {

namespace {

bool sameCharacter(char a, char b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    return FoldCp1252(static_cast<unsigned char>(a)) == FoldCp1252(static_cast<unsigned char>(b));
}

// One alternative with "*" and "?". Greedy with a return to the last star: at
// most pattern × value steps, so long runs of stars cost little.
bool matchWildcards(std::string_view pattern, std::string_view value, bool ignoreCase)
{
    // `star` is the pattern position after the last run of stars, `resume` the value position
    // where that run currently ends. With "*ab" against "aab", 'b' meets the second 'a', so p goes
    // back to 1 and v to 1; then "ab" fits and the match holds.
    size_t p = 0, v = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (v < value.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size())
                return true;
            star = p;
            resume = v;
        } else if (p < pattern.size() && (pattern[p] == '?' || sameCharacter(pattern[p], value[v], ignoreCase))) {
            ++p;
            ++v;
        } else if (star != std::string_view::npos) {
            // The last star takes one more character and the rest of the pattern is tried again
            // from there. Earlier stars need no second try, as the last one can cover whatever
            // they would.
            p = star;
            v = ++resume;
        } else {
            return false;
        }
    }
    // The value is used up, so only stars may remain: "AB*" takes "AB", "AB?" does not. An empty
    // pattern takes only an empty value.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string tagName(const DcmTagKey& key)
{
    // Four digits, a comma, four digits and the NUL make 10 characters, so the text is not cut.
    char text[16];
    std::snprintf(text, sizeof text, "%04X,%04X", key.getGroup(), key.getElement());
    return text;
}

// Patient names and their parts, and the hanging protocols' modality,
// description and device, compare without regard to letter case.
bool comparesWithoutCase(const DcmTagKey& key)
{
    return key == DCM_PatientName ||
           (key.getGroup() == 0x9911 && key.getElement() >= 0x10C1 && key.getElement() <= 0x10C5) ||
           (key.getGroup() == 0x9913 && key.getElement() >= 0x1082 && key.getElement() <= 0x1084);
}

struct RequestKey {
    DcmTag tag;
    std::string name;  // "GGGG,EEEE"
    std::string value; // Windows-1252 as sent
    int column = -1;
};

std::vector<std::string> splitBlank(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

unsigned char FoldCp1252(unsigned char c)
{
    // In 0xC0 to 0xDE the small letter lies 0x20 higher, as in ASCII: 0xC4 becomes 0xE4. 0xD7 is
    // the multiplication sign in the middle of the capitals and stays as it is.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    // The capitals outside that block have their own distances: 0x8A gives 0x9A, while 0x9F has
    // its small letter at 0xFF.
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<unsigned char>(c + 0x10);
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

bool MatchQueryValue(std::string_view pattern, std::string_view value, bool ignoreCase)
{
    // An empty part between or after bars counts as a part of its own, so "CT" followed by a bar
    // takes "CT" and also an empty value.
    size_t start = 0;
    while (true) {
        const size_t bar = pattern.find('\xA6', start);
        const std::string_view part =
            pattern.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (matchWildcards(part, value, ignoreCase))
            return true;
        if (bar == std::string_view::npos)
            return false;
        start = bar + 1;
    }
}

ZazQueryAnswer AnswerQueryRequest(ZazDatabase& database, DcmDataset& request)
{
    ZazQueryAnswer answer;
    std::vector<RequestKey> keys;
    std::set<std::string> names;
    for (unsigned long i = 0; i < request.card(); ++i) {
        DcmElement* element = request.getElement(i);
        const DcmTag& tag = element->getTag();
        // Element 0x0000 is a group length and no key. A tag skipped here counts neither for the
        // choice of the route nor for the columns of the answer.
        if (tag == DcmTagKey(0x9913, 0x1030) || tag.getElement() == 0x0000)
            continue;
        // A sequence is not entered in `names`, so a route that requires its tag does not take the
        // request.
        if (tag.getEVR() == EVR_SQ) {
            answer.notes.push_back("sequence " + tagName(tag) + " ignored");
            continue;
        }
        OFString value;
        element->getOFStringArray(value);
        keys.push_back(RequestKey{tag, tagName(tag), value.c_str()});
        names.insert(keys.back().name);
    }

    std::vector<std::vector<std::string>> routes;
    if (const std::string error =
            database.run("SELECT Tags, View FROM ZazQueryRoute ORDER BY Priority", {}, &routes);
        !error.empty()) {
        answer.notes.push_back("routes: " + error);
        return answer;
    }
    std::string view;
    for (const auto& route : routes) {
        bool all = true;
        // A route with an empty tag list takes any request, so its priority decides which routes
        // still get a chance before it.
        for (const std::string& required : splitBlank(route[0]))
            all = all && names.count(required) != 0;
        if (all) {
            view = route[1];
            break;
        }
    }
    // The view name is placed between double quotes in the SQL below; a name with a quote in it
    // would end the identifier early and is handled like a missing route.
    if (view.empty() || view.find('"') != std::string::npos) {
        std::string list;
        for (const std::string& name : names)
            list += (list.empty() ? "" : " ") + name;
        answer.notes.push_back("no route takes a request of " + (list.empty() ? std::string("no keys") : list));
        return answer;
    }

    std::vector<std::string> columns;
    // LIMIT 0 asks for the column names alone. They are needed before the WHERE clause, which may
    // name only columns the view has.
    if (const std::string error = database.run("SELECT * FROM \"" + view + "\" LIMIT 0", {}, nullptr, &columns);
        !error.empty()) {
        answer.notes.push_back("view " + view + ": " + error);
        return answer;
    }
    // Values without wildcards narrow the rows in SQLite already; every value
    // is then compared below, so the answer does not depend on SQLite's
    // comparisons.
    std::string where;
    std::vector<std::string> parameters;
    for (RequestKey& key : keys) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c] == key.name)
                key.column = int(c);
        }
        if (key.column < 0 && !key.value.empty())
            answer.notes.push_back("key " + key.name + " restricts nothing: " + view + " has no such column");
        // A key may narrow the rows in SQL only where an exact comparison drops nothing that
        // MatchQueryValue would take. Keys with wildcards or without regard to case are therefore
        // left to the loop over the rows.
        if (key.column < 0 || key.value.empty() || comparesWithoutCase(key.tag) ||
            key.value.find_first_of("*?") != std::string::npos)
            continue;
        std::string list;
        size_t start = 0;
        while (true) {
            const size_t bar = key.value.find('\xA6', start);
            // The parameters are appended in the order of their question marks. A value of CT and
            // MR split by a bar gives IN (?, ?) with "CT" and "MR".
            parameters.push_back(Cp1252ToUtf8(key.value.substr(start, bar == std::string::npos ? bar : bar - start)));
            list += list.empty() ? "?" : ", ?";
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        where += (where.empty() ? " WHERE \"" : " AND \"") + key.name + "\" IN (" + list + ")";
    }
    std::vector<std::vector<std::string>> rows;
    if (const std::string error = database.run("SELECT * FROM \"" + view + "\"" + where, parameters, &rows);
        !error.empty()) {
        answer.notes.push_back("view " + view + ": " + error);
        return answer;
    }

    for (const auto& row : rows) {
        bool taken = true;
        for (const RequestKey& key : keys) {
            if (key.value.empty() || key.column < 0)
                continue;
            if (!MatchQueryValue(key.value, Utf8ToCp1252(row[size_t(key.column)]), comparesWithoutCase(key.tag))) {
                taken = false;
                break;
            }
        }
        if (!taken)
            continue;
        DcmDataset dataset;
        for (const RequestKey& key : keys) {
            DcmElement* element = nullptr;
            if (DcmItem::newDicomElementWithVR(element, key.tag).bad() || element == nullptr)
                continue;
            // A key without a column, or with an empty cell, stays in the row as an empty element,
            // so the client finds each key it asked for that could be made and inserted.
            if (key.column >= 0) {
                const std::string value = Utf8ToCp1252(row[size_t(key.column)]);
                if (!value.empty())
                    element->putString(value.c_str());
            }
            // The dataset owns the element only after a successful insert; until then this pointer
            // frees it.
            std::unique_ptr<DcmElement> owned(element);
            if (dataset.insert(owned.get(), true).good())
                owned.release();
        }
        answer.rows.push_back(EncodeDataset(dataset));
    }
    return answer;
}

} // namespace zaz
