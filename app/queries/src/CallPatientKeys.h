#pragma once
// A study call's patient keys (the pairs of a call-study event, from the RIS
// link or the HTTP call server) and which of them the call's series query
// searches by: a key whose RAZUzoruv.ini [Corba] switch is on and whose value
// is not empty. A key that is not searched goes out empty, and a request of
// empty keys is answered with every patient of the archive, so a call that
// searches by none of its keys must not query at all: it would open the
// archive's first patient.

#include "TQVString.h"

#include <string>
#include <utility>
#include <vector>

// A call-study event's pairs (name, value) in their order: QVCallStudyEvent's
// ValuePairList.
using CallPairs = std::vector<std::pair<TQVString, TQVString>>;

struct CallPatientKeys
{
    // The accepted patient IDs, in the call's order.
    std::vector<TQVString> patientIds;
    TQVString familyName;
    TQVString givenName;
    TQVString birthDate;
    TQVString sex;
};

// The value without the blanks and control characters around it.
TQVString TrimCallValue(const TQVString& value);

// The call's patient keys: each value trimmed, a later pair of a name
// replacing an earlier one; a "pa_id" that is empty or "0" is skipped, and
// only the first one is kept when [Misc] CorbaKeysmapEnabled is off.
CallPatientKeys ReadCallPatientKeys(const CallPairs& pairs);

// The call's argument names ("pa_id", "pa_familyname", ...) that one series
// query of the call searches by, for the patient ID given (empty: none), in
// that order. Empty when it searches by none; a sex alone searches by none,
// as it names no patient.
std::vector<std::string> SearchedCallKeys(const TQVString& patientId, const CallPatientKeys& keys);

// Whether the call's series queries (one per patient ID, or one without)
// search by at least one key.
bool CallSearchesByAKey(const CallPatientKeys& keys);

// The argument names of the keys the call gives and no query of it searches
// by, joined with ", "; empty when there are none.
std::string UnsearchedCallKeys(const CallPatientKeys& keys);

// Whether the server would read the value as a pattern: it holds a wildcard
// ("*", "?") or the separator of alternatives ("¦"). Such a value is
// matched literally by the program.
bool HoldsQueryPattern(const TQVString& value);
