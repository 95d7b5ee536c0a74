/*
 * Turns the attached monitors into screen records and a screen table. WalkScreens collects the
 * usable, distinct screens; BuildMonitorString joins their geometry into one text, and ReadScreens
 * fills the table from the same list, splitting very wide screens, sorting by Left and marking up
 * to two of the largest as used. The overloads that take a list work without querying the
 * monitors. FittedToWorkArea trims a record to the work area of the monitor it lies on.
 */
#include "MonitorString.h"

#include "WinMonitors.h"

#include <QRect>

#include <algorithm>

namespace {

bool SameRectangle(const MonitorRecord& a, const MonitorRecord& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

int64_t Area(const MonitorRecord& entry)
{
    // Widened before multiplying: 65536 x 32768 is already 2^31, one more than 32 bits can hold.
    return int64_t{entry.Width} * int64_t{entry.Height};
}

// Moves an entry one place to the right of its neighbour while that one lies
// further left, in count - 1 passes; equal Left keeps the order.
void SortByLeft(ScreenTable& table)
{
    for (int32_t pass = 0; pass + 1 < table.Count; ++pass) {
        for (int32_t i = 0; i + 1 < table.Count; ++i) {
            if (table.Entries[i + 1].Left < table.Entries[i].Left)
                std::swap(table.Entries[i], table.Entries[i + 1]);
        }
    }
}

} // namespace

std::vector<MonitorRecord> WalkScreens()
{
    std::vector<MonitorRecord> kept;
    for (HMONITOR monitor : EnumDisplayMonitors()) {
        MonitorInfo info;
        if (!GetMonitorInfoA(monitor, info))
            continue;
        MonitorRecord screen;
        screen.Left = info.rcMonitor.left;
        screen.Top = info.rcMonitor.top;
        screen.Width = info.rcMonitor.right - info.rcMonitor.left;
        screen.Height = info.rcMonitor.bottom - info.rcMonitor.top;
        screen.Right = screen.Left + screen.Width;
        screen.Bottom = screen.Top + screen.Height;
        if (screen.Width <= 0 || screen.Height <= 0)
            continue;
        // A screen with the same position and size as an earlier one is dropped, so mirrored
        // monitors count once and the first stays.
        const bool mirror = std::any_of(kept.begin(), kept.end(),
                                        [&](const MonitorRecord& earlier) { return SameRectangle(earlier, screen); });
        if (mirror)
            continue;
        kept.push_back(screen);
    }
    return kept;
}

TQVString BuildMonitorString()
{
    return BuildMonitorString(WalkScreens());
}

TQVString BuildMonitorString(const std::vector<MonitorRecord>& screens)
{
    TQVString text;
    // Left, Top, Width and Height follow one another without a separator, in the order of the
    // list.
    for (const MonitorRecord& screen : screens) {
        text += TQVString(screen.Left);
        text += TQVString(screen.Top);
        text += TQVString(screen.Width);
        text += TQVString(screen.Height);
    }
    return text;
}

void ReadScreens(ScreenTable& table, int32_t capacity)
{
    ReadScreens(table, capacity, WalkScreens());
}

void ReadScreens(ScreenTable& table, int32_t capacity, const std::vector<MonitorRecord>& screens)
{
    // The capacity limits only how many entries are marked empty with -1; filling goes by
    // ScreenTableSize.
    const int32_t marked = std::clamp(capacity, 0, ScreenTableSize);
    for (int32_t i = 0; i < marked; ++i)
        table.Entries[i].MonitorID = -1;

    table.Count = 0;
    int32_t splits = 0;
    for (size_t k = 0; k < screens.size(); ++k) {
        // Each earlier split moves the later screens one place on: if screen 0 was split into
        // places 0 and 1, screen 1 goes to place 2.
        const int32_t place = static_cast<int32_t>(k) + splits;
        if (place >= ScreenTableSize)
            break;
        MonitorRecord& entry = table.Entries[place];
        entry = screens[k];
        entry.Used = false;
        entry.Menu = 0;
        entry.MonitorID = place;
        table.Count = place + 1;
        // Exactly 2.0 stays whole: 2160 x 1080 is kept, while 2560 x 1080 (about 2.37) is split.
        // The last place is never split, as its second half would have no entry.
        const bool wide = entry.Height > 0 && static_cast<double>(entry.Width) / entry.Height > 2.0;
        if (!wide || place + 1 >= ScreenTableSize)
            continue;
        // A 3840 x 1080 screen at Left 0 becomes two records 1920 wide, at Left 0 and 1920.
        entry.Width = entry.Width / 2;
        entry.Right -= entry.Width;
        MonitorRecord& half = table.Entries[place + 1];
        half = MonitorRecord{};
        half.Left = entry.Left + entry.Width;
        half.Top = entry.Top;
        half.Width = entry.Width;
        half.Height = entry.Height;
        half.Bottom = entry.Bottom;
        half.Right = half.Left + half.Width;
        half.MonitorID = place + 1;
        ++splits;
        table.Count = place + 2;
    }

    // MonitorID was given before sorting and moves with its entry, so afterwards it can differ
    // from the entry's index.
    SortByLeft(table);

    int64_t largest = 0;
    for (int32_t i = 0; i < table.Count; ++i)
        largest = std::max(largest, Area(table.Entries[i]));
    int32_t used = 0;
    // Runs after the sort, so among equally large entries the two leftmost are used. A single
    // largest entry is used alone.
    for (int32_t i = 0; i < table.Count && used < 2; ++i) {
        if (Area(table.Entries[i]) == largest) {
            table.Entries[i].Used = true;
            ++used;
        }
    }
}

// Unlike WalkScreens, this keeps mirrored monitors and returns the full information, including the
// work area.
std::vector<MonitorInfo> DisplayMonitors()
{
    std::vector<MonitorInfo> screens;
    for (HMONITOR monitor : EnumDisplayMonitors()) {
        MonitorInfo info;
        if (GetMonitorInfoA(monitor, info))
            screens.push_back(info);
    }
    return screens;
}

MonitorRecord FittedToWorkArea(const MonitorRecord& record, const std::vector<MonitorInfo>& screens)
{
    const auto rect = [](const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); };
    const QRect area(record.Left, record.Top, record.Width, record.Height);
    for (const MonitorInfo& screen : screens) {
        // The centre decides the monitor, so a record that is half of a split screen still finds
        // the whole one.
        if (!rect(screen.rcMonitor).contains(area.center()))
            continue;
        // With a work area of 3840 x 1040 at the origin, the half at Left 1920 shrinks from 1920 x
        // 1080 to 1920 x 1040.
        const QRect free = area & rect(screen.rcWork);
        if (free.isEmpty())
            return record;
        // Starting from a copy keeps MonitorID, Used and Menu; only the geometry changes.
        MonitorRecord fitted = record;
        fitted.Left = free.x();
        fitted.Top = free.y();
        fitted.Width = free.width();
        fitted.Height = free.height();
        fitted.Right = fitted.Left + fitted.Width;
        fitted.Bottom = fitted.Top + fitted.Height;
        return fitted;
    }
    return record;
}
