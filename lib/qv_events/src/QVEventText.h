#pragma once
// What every event, format and peer shares in its two forms: the classic
// locale of the text form, sized texts in the events' encoding, the bound on
// counts read from a text, date-times, and the elements of the dataset form
// inside item 0 of the event sequence (9911,1000).

#include "QVDate.h"
#include "QVTagAddress.h"
#include "TQVString.h"

#include <cstdint>
#include <ios>
#include <istream>
#include <ostream>

class IQVDataset;

namespace qvevent {

// Counts read from a text (formats, route entries, records, pairs) above
// this fail the read. Below it a count is believed only as far as the text
// goes: a list stops after the element the stream failed in.
constexpr uint32_t MaxTextCount = 100000;

// A list count of the text form, read as a signed 64-bit number so that no
// count wraps; 0 when none can be read. A count above MaxTextCount is
// refused: the stream is failed and false answered.
bool readListCount(std::istream& is, int64_t& count);

// Numbers in the text form never depend on the locale: the stream is given
// the classic locale unless it has it already.
void useClassicLocale(std::ios_base& stream);

// "<byte count> <bytes>": Windows-1252 when every character fits, else UTF-8.
void writeSizedText(std::ostream& os, const TQVString& text);
// The sized text read back: valid UTF-8 as it stands, else Windows-1252. An
// announced size beyond what the stream holds, or beyond the sized-text
// bound, fails the stream; the text then comes out empty.
TQVString readSizedText(std::istream& is);
// Reads one field with the stream's formatted extraction (a sized text for a
// TQVString) and stores it only when it was read.
template <class T>
void readField(std::istream& is, T& field)
{
    T value{};
    if (is >> value)
        field = value;
}
template <>
void readField<TQVString>(std::istream& is, TQVString& field);

// Consumes exactly one character, skipping nothing (the blank after a field
// that a formatted extraction does not take).
void skipOne(std::istream& is);

// The stream form of a date-time ("year month day hour minute seconds ").
// All six fields 0 are the empty date-time, which is how one is written.
void writeDateTime(std::ostream& os, const QVDateTime& value);
// Fails the stream when the fields break off or name no valid date-time; the
// value is then unchanged.
void readDateTime(std::istream& is, QVDateTime& value);

// The dataset text of a date-time: "YYYYMMDDHHMMSS", the fraction dropped.
TQVString dateTimeText(const QVDateTime& value);
// Reads that form (and the other forms of OFDateTime::setISOFormattedDateTime)
// and the day-first display form "dd.MM.yyyy hh:mm:ss(.ss)"; false when the
// text is neither.
bool parseDateTimeText(const TQVString& text, QVDateTime& value);

// (9911,1000,0) (FFFE,E000,0): the event's item.
QVTagAddress eventItem();
// The element (9911,element) inside the event's item.
QVTagAddress eventElement(uint16_t element);

// Stores a text element built from the address (with the private creator of
// the program's groups).
void insertText(IQVDataset* dataset, const QVTagAddress& address, const TQVString& value);
// The element's text; false (and `value` unchanged) when it is missing.
bool readText(IQVDataset* dataset, const QVTagAddress& address, TQVString& value);
bool readUint16(IQVDataset* dataset, const QVTagAddress& address, uint16_t& value);
bool readSint32(IQVDataset* dataset, const QVTagAddress& address, int32_t& value);
// A 64-bit number from the element's text (unsigned or signed decimal, kept
// modulo 2^64); false when the element is missing or holds no digits.
bool readInt64(IQVDataset* dataset, const QVTagAddress& address, int64_t& value);

} // namespace qvevent
