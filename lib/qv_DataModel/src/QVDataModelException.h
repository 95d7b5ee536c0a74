#pragma once
// Thrown for data-model errors a caller can recover from (bad input, missing
// files), as opposed to programming errors.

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
