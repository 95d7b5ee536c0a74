#pragma once
// The handlers of the messages the client sends on its control connection.
// Each is filled between its creation and `process`, which writes the whole
// frame (header, block 1, block 2) and flushes, so each frame leaves in one
// flush. Texts go out in Windows-1252.

#include "BQVIODClassHandler.h"

class IQVDataset;

// Class 3: a query dataset; block 1 is its stream form.
class QVIODSQLQueryRequestSendHandler : public BQVIODClassHandler
{
public:
    QVIODSQLQueryRequestSendHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODSQLQueryRequestSendHandler(*this); }
    void process() override;
    void setQuery(IQVDataset* query) { m_query = query; }

private:
    IQVDataset* m_query = nullptr;
};

// Class 21: a report query; its length is measured through a memory stream.
class QVIODQueryReportRequestSendHandler : public BQVIODClassHandler
{
public:
    QVIODQueryReportRequestSendHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODQueryReportRequestSendHandler(*this); }
    void process() override;
    void setQuery(IQVDataset* query) { m_query = query; }

private:
    IQVDataset* m_query = nullptr;
};

// Class 4: an SQL statement, its bytes without NUL.
class QVIODSQLStatementRequestSendHandler : public BQVIODClassHandler
{
public:
    QVIODSQLStatementRequestSendHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODSQLStatementRequestSendHandler(*this); }
    void process() override;
    void setStatement(const TQVString& statement) { m_statement = statement; }

private:
    TQVString m_statement;
};

// Registered as class 9, written as class 25: an HL7 text and its request dataset.
class QVIODHL7RequestSendHandler : public BQVIODClassHandler
{
public:
    QVIODHL7RequestSendHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODHL7RequestSendHandler(*this); }
    void process() override;
    void setText(const TQVString& text) { m_text = text; }
    void setRequest(IQVDataset* request) { m_request = request; }

private:
    TQVString m_text;
    IQVDataset* m_request = nullptr;
};

// Class 34: the study on screen, key and patient name each followed by a NUL.
class QVIODLoadedPatientDataSendHandler : public BQVIODClassHandler
{
public:
    QVIODLoadedPatientDataSendHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODLoadedPatientDataSendHandler(*this); }
    void process() override;
    void setShownStudy(const TQVString& patientName, const TQVString& studyKey)
    {
        m_patientName = patientName;
        m_studyKey = studyKey;
    }

private:
    TQVString m_patientName;
    TQVString m_studyKey;
};

// Class 8: the version query, two empty blocks.
class QVIODVersionQueryRequestHandler : public BQVIODClassHandler
{
public:
    QVIODVersionQueryRequestHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODVersionQueryRequestHandler(*this); }
    void process() override;
};
