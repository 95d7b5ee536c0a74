#include "QVSizedChar.h"

#include "QVNumberText.h"
#include "TQVString.h"

#include <cstring>
#include <string>

QVSizedChar::QVSizedChar(const QVSizedChar& other)
{
    if (other.m_data)
        set(other.m_data.get(), other.m_size);
}

QVSizedChar::QVSizedChar(const TQVString& text)
{
    const int count = static_cast<int>(text.size());
    set(text.data(), count);
}

QVSizedChar& QVSizedChar::operator=(const QVSizedChar& other)
{
    if (this == &other)
        return *this;
    if (other.m_data)
        set(other.m_data.get(), other.m_size);
    else
        clear();
    return *this;
}

int32_t QVSizedChar::set(const char* bytes, const int& count)
{
    const int32_t n = count > 0 ? count : 0;
    auto block = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
    if (n > 0 && bytes != nullptr)
        std::memcpy(block.get(), bytes, static_cast<size_t>(n));
    block[static_cast<size_t>(n)] = '\0';
    m_data = std::move(block);
    m_size = n;
    return m_size;
}

void QVSizedChar::clear()
{
    m_data.reset();
    m_size = 0;
}

std::ostream& operator<<(std::ostream& os, const QVSizedChar& buffer)
{
    // Plain digits whatever locale the stream carries: the peer reads them back.
    const std::string size = qvnum::uintText(static_cast<uint32_t>(buffer.getSize()));
    os.write(size.data(), static_cast<std::streamsize>(size.size()));
    os.put(' ');
    if (buffer.getSize() > 0)
        os.write(buffer.getData(), buffer.getSize());
    return os;
}

std::istream& operator>>(std::istream& is, QVSizedChar& buffer)
{
    buffer.clear();
    // Read signed so that "-5" is seen as negative instead of wrapping.
    long long size = 0;
    if (!(is >> size))
        return is; // no size at all: the quiet empty result
    if (size < 0 || size > QVSizedChar::MaxStreamSize) {
        is.setstate(std::ios::failbit);
        return is;
    }
    if (is.get() == std::istream::traits_type::eof()) {
        is.setstate(std::ios::failbit);
        return is;
    }
    // Read in steps so that a large announced size over a short stream never
    // allocates what the stream does not hold.
    std::string bytes;
    constexpr std::streamsize kStep = 16 * 1024;
    char chunk[kStep];
    std::streamsize remaining = static_cast<std::streamsize>(size);
    while (remaining > 0) {
        const std::streamsize want = remaining < kStep ? remaining : kStep;
        is.read(chunk, want);
        const std::streamsize got = is.gcount();
        bytes.append(chunk, static_cast<size_t>(got));
        if (got != want) {
            is.setstate(std::ios::failbit);
            return is;
        }
        remaining -= got;
    }
    const int count = static_cast<int>(bytes.size());
    buffer.set(bytes.data(), count);
    return is;
}
