/*
 * Keeps a dataset's file name and compares two datasets by walking both in step. The comparison
 * moves each iterator onto its first position, then checks names and texts pair by pair until a
 * difference or an end. Exceptions on the way are logged and give false, so false can also mean
 * that the comparison failed.
 */
#include "BQVDataset.h"

#include "IQVDataElement.h"
#include "QVDatasetIterator.h"
#include "QVException.h"
#include "QVLog.h"

BQVDataset::BQVDataset(const TQVFilename& filename) : m_filename(filename)
{
}

namespace {
TQVString textAt(IQVDatasetIterator& walk)
{
    // A position without an element reads as empty text and so equals one whose element has an
    // empty value.
    const std::unique_ptr<IQVDataElement> element = walk.getElement();
    return element ? element->getString() : TQVString();
}
} // namespace

bool BQVDataset::compare(IQVDataset& other)
{
    try {
        QVDatasetIterator a(other);
        QVDatasetIterator b(*this);
        // Every position counts, the first ones included; a walk that starts
        // before its first position is moved onto it.
        if (a.isBegin() && !a.isEnd())
            a.next();
        if (b.isBegin() && !b.isEnd())
            b.next();
        for (;;) {
            if (a.isEnd() || b.isEnd()) {
                // Walks of three and four positions differ here even if the first three match; two
                // empty datasets are equal.
                const bool equal = a.isEnd() && b.isEnd();
                QV_LOG(QV_LOG_INFO, (equal ? "datasets are equal" : "datasets are not equal"));
                return equal;
            }
            if (a.getName() != b.getName()) {
                QV_LOG(QV_LOG_INFO, "datasets are not equal");
                return false;
            }
            if (textAt(a) != textAt(b))
                return false;
            a.next();
            b.next();
        }
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "compare datasets" << e);
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "compare datasets");
    }
    return false;
}
