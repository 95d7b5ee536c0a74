#pragma once
// Failures of the data model that a caller is meant to handle.

#include "QVException.h"

class QVDataModelException : public QVException
{
public:
    explicit QVDataModelException(const TQVString& reason) : QVException(reason) {}
    QVDataModelException(const TQVString& reason, const TQVString& file, int32_t line)
        : QVException(reason, file, line)
    {
    }
};
