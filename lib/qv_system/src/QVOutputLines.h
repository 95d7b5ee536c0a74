#pragma once
// Cuts a tool's output into lines as it is read, piece by piece: each byte is
// looked at once here, a line that ends in a piece is handed over in place,
// and only the unfinished last line is kept until its line feed comes. A line
// longer than LongestLine is handed over cut to that length (the rest of it
// is skipped), so a tool that never writes a line feed cannot make the
// reader keep what it writes.

#include <cstddef>
#include <string>
#include <string_view>

class QVOutputLines
{
public:
    // The most of one line that is kept and handed over.
    static constexpr size_t LongestLine = 64 * 1024;

    // Hands each line the piece completes to `line` (without its line feed,
    // a carriage return before it included), in order; keeps the piece's
    // unfinished end.
    template <class LineFunction>
    void Add(std::string_view piece, LineFunction&& line);

    // The unfinished last line so far (at most LongestLine bytes).
    std::string_view Pending() const { return m_pending; }

private:
    // Keeps `part` of the unfinished line within LongestLine.
    void keep(std::string_view part);

    std::string m_pending;
};

template <class LineFunction>
void QVOutputLines::Add(std::string_view piece, LineFunction&& line)
{
    size_t start = 0;
    for (size_t end = piece.find('\n'); end != std::string_view::npos; end = piece.find('\n', start)) {
        const std::string_view part = piece.substr(start, end - start);
        if (m_pending.empty()) {
            line(part.substr(0, LongestLine));
        } else {
            keep(part);
            line(std::string_view(m_pending));
            m_pending.clear();
        }
        start = end + 1;
    }
    keep(piece.substr(start));
}
