/*
 * Each rule turns one header text into "R", "L" or an empty text by plain substring tests, and
 * DecideLaterality asks the rules in turn until one answers. A hit may lie inside a longer word,
 * so the order of the tests within a rule decides texts that match both sides.
 */
#include "Laterality.h"

#include "QVTextHelpers.h"

namespace {

bool holds(const TQVString& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TQVString LateralityFromProcessingDescription(const TQVString& text)
{
    const TQVString upper = AnsiUpperCase(text);
    // "PREMIUM" itself contains "RE" and would otherwise give "R" for its own sake.
    if ((holds(upper, "RE") || holds(upper, "RI")) && !holds(upper, "PREMIUM"))
        return "R";
    if (holds(upper, "LI") || holds(upper, "LE"))
        return "L";
    return {};
}

TQVString LateralityFromValue(const TQVString& text)
{
    if (text.empty())
        return {};
    // Case counts here and nothing is trimmed: "RIGHT" gives "R", but "r" or " R" gives no answer.
    const char first = text[0];
    if (first == 'R' || first == 'L')
        return TQVString(1, first);
    return {};
}

TQVString LateralityFromViewPosition(const TQVString& text)
{
    TQVString view = text;
    view.trim(" \t\r\n");
    view.toUpper();
    if (view == "LM" || view == "LMO")
        return {};
    // Any first letter comes back, so "CC" gives "C"; LateralityFromValue then turns that into no
    // answer.
    return view.substr(0, 1);
}

TQVString LateralityFromProtocolName(const TQVString& text)
{
    const TQVString upper = AnsiUpperCase(text);
    // The blanks on both sides are part of the match: "MAMMO R CC" gives "R", "R CC" does not.
    if (holds(upper, " R "))
        return "R";
    if (holds(upper, " L "))
        return "L";
    return {};
}

TQVString LateralityFromPatientOrientation(const TQVString& text)
{
    const TQVString upper = AnsiUpperCase(text);
    if (holds(upper, "R"))
        return "L";
    if (holds(upper, "L"))
        return "R";
    return {};
}

TQVString LateralityFromSeriesDescription(const TQVString& text)
{
    const TQVString upper = AnsiUpperCase(text);
    if (holds(upper, "LI") || holds(upper, "LE"))
        return "L";
    if (holds(upper, "RI") || holds(upper, "RE"))
        return "R";
    if (holds(upper, "LCC") || holds(upper, "LMLO"))
        return "L";
    if (holds(upper, "RCC") || holds(upper, "RMLO"))
        return "R";
    return {};
}

TQVString DecideLaterality(const LateralityTexts& texts)
{
    TQVString side;
    if (texts.HasProcessingDescription)
        side = LateralityFromProcessingDescription(texts.ProcessingDescription);
    if (side.empty())
        side = LateralityFromValue(texts.LateralityValue);
    if (side.empty())
        side = LateralityFromProtocolName(texts.ProtocolName);
    if (side.empty())
        side = LateralityFromPatientOrientation(texts.PatientOrientation);
    if (side.empty())
        side = LateralityFromSeriesDescription(texts.SeriesDescription);
    return side;
}
