/*
 * Appends to the unfinished line only what still fits within LongestLine.
 */
#include "QVOutputLines.h"

#include <algorithm>

void QVOutputLines::keep(std::string_view part)
{
    const size_t room = LongestLine - std::min(LongestLine, m_pending.size());
    m_pending.append(part.data(), std::min(room, part.size()));
}
