/*
 * Maps monitor and viewport numbers to the private elements of a hanging record and converts
 * between their text and values. The tag functions compute an address, the small readers hand it
 * to ReadHangingNumber, with the column's default, or to ReadHangingText, and PutHangingText
 * writes the other way. Nothing is kept between calls; the state lies in the record passed in.
 * Stored rows and the matcher's sets share these addresses, so a changed offset affects both.
 */
#include "HangingRecord.h"

#include "IQVDataset.h"
#include "QVDicomDataElement.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace {

constexpr uint16_t RecordGroup = 0x9913;
constexpr uint16_t OptionsGroup = 0x9917;

uint16_t HangingElement(int32_t value)
{
    return static_cast<uint16_t>(value);
}

// The zero-based index of a monitor or viewport number, kept inside its range.
int32_t HangingIndexOf(int32_t number, int32_t count)
{
    // A number out of range uses the nearest valid element instead of reaching into a neighbour's
    // columns: viewport 0 gives index 0, viewport 12 index 8.
    return std::clamp(number, 1, count) - 1;
}

} // namespace

QVTagAddress MonitorLayoutTag(int32_t monitor)
{
    return {RecordGroup, HangingElement(0x1093 + HangingIndexOf(monitor, HangingMonitorCount)), 0};
}

QVTagAddress TileLayoutTag(int32_t monitor, int32_t viewport)
{
    // Nine consecutive elements per monitor: monitor 2, viewport 3 is 0x1097 + 9 + 2 = 0x10A2. The
    // last, 0x10BA, lies just before the first series rule.
    return {RecordGroup,
            HangingElement(0x1097 + 9 * HangingIndexOf(monitor, HangingMonitorCount) + HangingIndexOf(viewport, HangingViewportCount)), 0};
}

QVTagAddress ViewportOptionsTag(int32_t monitor, int32_t viewport)
{
    // Here monitors are 16 elements apart, not nine: monitor 2, viewport 3 is 0x1001 + 16 + 2 =
    // 0x1013.
    return {OptionsGroup,
            HangingElement(0x1001 + 16 * HangingIndexOf(monitor, HangingMonitorCount) + HangingIndexOf(viewport, HangingViewportCount)),
            0};
}

QVTagAddress SeriesRuleTag(int32_t monitor, int32_t viewport)
{
    // A table, because the gap after monitor 2's last rule (0x10CC) rules out a fixed step.
    static constexpr int32_t FirstRule[HangingMonitorCount] = {0x10BB, 0x10C4, 0x10CE, 0x10D7};
    return {RecordGroup,
            HangingElement(FirstRule[HangingIndexOf(monitor, HangingMonitorCount)] + HangingIndexOf(viewport, HangingViewportCount)), 0};
}

QVTagAddress PlacedSeriesTag(int32_t viewport)
{
    return {RecordGroup, HangingElement(0x10E0 + HangingIndexOf(viewport, HangingViewportCount)), 0};
}

int32_t ReadHangingNumber(IQVDataset& record, const QVTagAddress& tag, int32_t absent)
{
    const std::unique_ptr<IQVDataElement> element = record.getElement(tag);
    if (!element)
        return absent;
    const TQVString text = element->getString();
    // The first value, without the blanks a number string may carry.
    size_t begin = 0;
    size_t end = text.find('\\');
    if (end == std::string::npos)
        end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    // The number parser accepts a minus sign but no plus sign.
    if (begin < end && text[begin] == '+')
        ++begin;
    int32_t value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto [stop, error] = std::from_chars(first, last, value);
    // The parse must reach the end, so "12a" and "1.5" count as absent, as does a number too large
    // for int32_t. A text " +3 " has been trimmed to "3" and gives 3.
    if (first == last || error != std::errc() || stop != last)
        return absent;
    return value;
}

TQVString ReadHangingText(IQVDataset& record, const QVTagAddress& tag)
{
    const std::unique_ptr<IQVDataElement> element = record.getElement(tag);
    return element ? element->getString() : TQVString();
}

void PutHangingText(IQVDataset& record, const QVTagAddress& tag, const TQVString& value)
{
    QVDicomDataElement element(tag, value);
    record.insertElement(&element);
}

int32_t ReadHangingId(IQVDataset& record)
{
    return ReadHangingNumber(record, HangingIdTag, -1);
}

int32_t ReadUseDesc(IQVDataset& record)
{
    return ReadHangingNumber(record, HangingUseDescTag, 1);
}

int32_t ReadUseNumber(IQVDataset& record)
{
    return ReadHangingNumber(record, HangingUseNumberTag, 0);
}

int32_t ReadMonitorLayout(IQVDataset& record, int32_t monitor)
{
    return ReadHangingNumber(record, MonitorLayoutTag(monitor), 0);
}

int32_t ReadTileLayout(IQVDataset& record, int32_t monitor, int32_t viewport)
{
    return ReadHangingNumber(record, TileLayoutTag(monitor, viewport), 0);
}

int32_t ReadViewportOptions(IQVDataset& record, int32_t monitor, int32_t viewport)
{
    return ReadHangingNumber(record, ViewportOptionsTag(monitor, viewport), 0);
}

TQVString ReadSeriesRule(IQVDataset& record, int32_t monitor, int32_t viewport)
{
    return ReadHangingText(record, SeriesRuleTag(monitor, viewport));
}

std::optional<int32_t> ReadPlacedSeries(IQVDataset& record, int32_t viewport)
{
    // No index is ever negative: -1 stands for an absent or unreadable one.
    const int32_t index = ReadHangingNumber(record, PlacedSeriesTag(viewport), -1);
    // Index 0 is a valid first child, so callers must test the optional itself, not its value.
    if (index < 0)
        return std::nullopt;
    return index;
}

// No grid may exceed HangingViewportCount cells: the tag functions clamp, so a tenth viewport
// would share the elements of the ninth.
HangingGrid HangingGridOf(int32_t layoutCode)
{
    switch (layoutCode) {
    case 1: return {1, 2};
    case 2: return {2, 1};
    case 3: return {2, 2};
    case 6: return {2, 3};
    case 7: return {3, 2};
    case 8: return {3, 3};
    case 9: return {2, 4};
    // One row of four, as the monitor lays it out.
    case 10: return {1, 4};
    default: return {1, 1};
    }
}
