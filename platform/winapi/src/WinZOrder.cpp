/*
 * Keeps the stacking order as one vector, top window first, with the top-most entries as an
 * unbroken run at the front. A move copies the window's entry, erases it and inserts it again, so
 * its topmost flag has to match the new place. Indexes come from a linear search and go stale
 * after an erase.
 */
#include "WinZOrder.h"

#include <algorithm>

long ZOrderModel::find(HWND window) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].window == window)
            return static_cast<long>(i);
    }
    return -1;
}

void ZOrderModel::insertAtTopOfBand(Entry entry)
{
    if (entry.topmost) {
        m_entries.insert(m_entries.begin(), entry);
        return;
    }
    // With no normal entry this is end(), and the insert appends. Below two top-most windows the
    // entry goes in at index 2.
    auto firstNormal = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.topmost; });
    m_entries.insert(firstNormal, entry);
}

void ZOrderModel::add(HWND window)
{
    if (window == nullptr || find(window) >= 0)
        return;
    insertAtTopOfBand(Entry{window, false});
}

void ZOrderModel::remove(HWND window)
{
    const long index = find(window);
    if (index >= 0)
        m_entries.erase(m_entries.begin() + index);
}

bool ZOrderModel::contains(HWND window) const
{
    return find(window) >= 0;
}

bool ZOrderModel::isTopmost(HWND window) const
{
    const long index = find(window);
    return index >= 0 && m_entries[static_cast<size_t>(index)].topmost;
}

bool ZOrderModel::bringToTop(HWND window)
{
    const long index = find(window);
    if (index < 0)
        return false;
    Entry entry = m_entries[static_cast<size_t>(index)];
    m_entries.erase(m_entries.begin() + index);
    insertAtTopOfBand(entry);
    return true;
}

bool ZOrderModel::place(HWND window, HWND insertAfter)
{
    const long index = find(window);
    if (index < 0)
        return false;
    Entry entry = m_entries[static_cast<size_t>(index)];

    if (insertAfter == HWND_TOP)
        return bringToTop(window);
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_BOTTOM) {
        m_entries.erase(m_entries.begin() + index);
        // Going to the bottom clears the flag, since a top-most entry behind normal ones would
        // break the bands.
        entry.topmost = insertAfter == HWND_TOPMOST;
        if (entry.topmost)
            m_entries.insert(m_entries.begin(), entry);
        else
            m_entries.push_back(entry);
        return true;
    }
    if (insertAfter == HWND_NOTOPMOST) {
        if (!entry.topmost)
            return true;
        m_entries.erase(m_entries.begin() + index);
        entry.topmost = false;
        insertAtTopOfBand(entry);
        return true;
    }
    // Without this the search after the erase would answer -1 and the window would land at index
    // 0.
    if (insertAfter == window)
        return true;
    const long afterIndex = find(insertAfter);
    if (afterIndex < 0)
        return false;
    const bool band = m_entries[static_cast<size_t>(afterIndex)].topmost;
    m_entries.erase(m_entries.begin() + index);
    entry.topmost = band;
    // The erase may have shifted the neighbour: in A, B, C with A going below C, C moves from 2 to
    // 1 and A goes in at 2.
    const long target = find(insertAfter);
    m_entries.insert(m_entries.begin() + target + 1, entry);
    return true;
}

std::vector<HWND> ZOrderModel::order() const
{
    std::vector<HWND> windows;
    windows.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        windows.push_back(entry.window);
    return windows;
}
