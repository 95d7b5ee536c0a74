/*
 * Reads settings lazily: a variable starts with its default, and the first get() has load() fetch
 * the text, converts it and keeps the result in m_value. m_loaded records that the configuration
 * was reached, m_ok whether the last read or write there succeeded. With write-back, set() passes
 * its text on through save().
 */
#include "QVConfigVariable.h"

#include "QVConfigRepository.h"

BQVConfigVariable::BQVConfigVariable(const TQVString& fileName, const QVTagAddress& address, bool writeBack,
                                     bool create)
    : m_fileName(fileName), m_address(address), m_writeBack(writeBack), m_create(create)
{
}

// m_loaded is copied together with m_text, so a copy of a variable that was read does not read
// again; only its save() looks the configuration up.
BQVConfigVariable::BQVConfigVariable(const BQVConfigVariable& other)
    : m_text(other.m_text),
      m_loaded(other.m_loaded),
      m_ok(other.m_ok),
      m_fileName(other.m_fileName),
      m_address(other.m_address),
      m_length(other.m_length),
      m_writeBack(other.m_writeBack),
      m_configuration(nullptr),
      m_create(other.m_create)
{
}

void BQVConfigVariable::setAddress(const QVTagAddress& address)
{
    m_address = address;
}

bool BQVConfigVariable::load()
{
    if (m_loaded)
        return true;
    m_configuration = QVConfigRepository::instance().getConfiguration(m_fileName, m_create);
    if (m_configuration == nullptr)
        return false;
    m_ok = m_configuration->read(m_address, m_text, m_length);
    // This is set even when no node was found, which leaves the default in place for good. When
    // read() throws it is not reached, so the next get() tries again.
    m_loaded = true;
    return m_ok;
}

bool BQVConfigVariable::save()
{
    if (m_configuration == nullptr) {
        m_configuration = QVConfigRepository::instance().getConfiguration(m_fileName, m_create);
        // Reaching the configuration counts as loaded, so a get() after set() does not go back and
        // replace the value just set.
        if (m_configuration != nullptr)
            m_loaded = true;
    }
    if (m_configuration == nullptr)
        return false;
    m_ok = m_configuration->write(m_address, m_text, m_length);
    return m_ok;
}

QVConfigBool::QVConfigBool(const TQVString& fileName, const QVTagAddress& address, bool defaultValue, bool writeBack,
                           bool create)
    : BQVConfigVariable(fileName, address, writeBack, create), m_value(defaultValue)
{
}

bool QVConfigBool::get()
{
    // The default stays only when the configuration or the node is missing. A node with another
    // text, such as "TRUE" or an empty one, gives false even if the default is true.
    if (!m_loaded && load())
        m_value = m_text == "true" || m_text == "yes" || m_text == "True";
    return m_value;
}

QVConfigInt::QVConfigInt(const TQVString& fileName, const QVTagAddress& address, int defaultValue, bool writeBack,
                         bool create)
    : BQVConfigVariable(fileName, address, writeBack, create), m_value(defaultValue)
{
}

int QVConfigInt::get()
{
    if (!m_loaded && load())
        m_value = m_text.toLong();
    return m_value;
}

void QVConfigInt::set(int value)
{
    m_value = value;
    if (m_writeBack) {
        // save() writes m_text and not m_value, so the text has to be set first.
        m_text = TQVString(value);
        save();
    }
}

// Passing false for create means that a text setting never makes the repository open a file by its
// path.
QVConfigString::QVConfigString(const TQVString& fileName, const QVTagAddress& address, const TQVString& defaultValue,
                               bool writeBack)
    : BQVConfigVariable(fileName, address, writeBack, false), m_value(defaultValue)
{
}

TQVString QVConfigString::get()
{
    if (!m_loaded && load())
        m_value = m_text;
    return m_value;
}

void QVConfigString::set(const TQVString& value)
{
    m_value = value;
    if (m_writeBack) {
        m_text = value;
        save();
    }
}
