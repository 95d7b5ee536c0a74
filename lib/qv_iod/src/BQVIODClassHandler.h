#pragma once
// What every message class handler keeps: its streams (not owned), its class
// and version, the result store of the server's data connection (not owned;
// send handlers take the client id from it, receive handlers store into it)
// and its name.

#include "IQVIODClassHandler.h"

#include <cstdint>

class BQVIODClassHandler : public IQVIODClassHandler
{
public:
    BQVIODClassHandler(uint16_t messageClass, uint16_t version) : m_messageClass(messageClass), m_version(version) {}
    ~BQVIODClassHandler() override = default;

    void setInputStream(QVSocketStream* stream) override { m_input = stream; }
    void setOutputStream(QVSocketStream* stream) override { m_output = stream; }
    IQVIODClassHandler* clone() const override { return new BQVIODClassHandler(*this); }
    void process() override {}
    void setResultData(QVIODResultData* resultData) override { m_resultData = resultData; }
    void setName(const TQVString& name) override { m_name = name; }
    TQVString getName() const override { return m_name; }

    uint16_t messageClass() const { return m_messageClass; }
    uint16_t version() const { return m_version; }

protected:
    BQVIODClassHandler(const BQVIODClassHandler&) = default;
    BQVIODClassHandler& operator=(const BQVIODClassHandler&) = delete;

    // The header of a frame this client sends: version 1, the store's client
    // id, the class given.
    void writeSendHeader(uint16_t wireClass);

    QVSocketStream* m_input = nullptr;
    QVSocketStream* m_output = nullptr;
    uint16_t m_messageClass;
    uint16_t m_version;
    QVIODResultData* m_resultData = nullptr;
    TQVString m_name = "N/A";
};
