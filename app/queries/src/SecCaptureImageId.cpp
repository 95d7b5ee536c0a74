/*
 * Asks the image server for the instance numbers in series 9999 of the row's study and keeps the
 * largest. The query frame works through the lambdas set up here: one fills the request, one reads
 * each answer row, and two bracket the answer with the navigator tree's update mode. The answer
 * rows themselves are not added to the tree.
 */
#include "SecCaptureImageId.h"

#include "SeriesRows.h"

#include "IODQueryFrame.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"

void queryIODSecCaptureImageId(IQVDataset* row, int32_t& highest)
{
    IODQuerySetup setup;
    setup.logName = "queryIODSecCaptureImageId";
    setup.calledName = "queryIODSecCaptureImageId";
    setup.statusCaption = "Query Sec Capture ID";
    setup.raisesQueryNumber = true;
    // The tree's update mode that a start raised ends also when the answer
    // is lost before its stop.
    int32_t open = 0;
    setup.onStart = [&open] {
        seriesrows::Begin();
        ++open;
    };
    // A stop without a counted start is ignored, so End never undoes an update mode raised
    // elsewhere.
    setup.onStop = [&open] {
        if (open > 0) {
            --open;
            seriesrows::End();
        }
    };
    setup.buildRequest = [row](IQVDataset& request) {
        const auto studyUid = rowvalues::Find(row, 0x0020, 0x000D);
        if (!studyUid)
            return false;
        rowvalues::Put(&request, 0x0020, 0x0011, "9999");
        // Sent empty, it restricts nothing and asks for the number in each answer.
        rowvalues::Put(&request, 0x0020, 0x0013, TQVString());
        rowvalues::Put(&request, 0x0020, 0x000D, *studyUid);
        // Only the keys the source has: a key sent empty would ask for any.
        static const uint16_t Keys[][2] = {
            {0x0010, 0x0020}, {0x0010, 0x0010}, {0x0010, 0x0030}, {0x0008, 0x0060}, {0x0008, 0x0020},
        };
        for (const auto& key : Keys)
            if (const auto value = rowvalues::Find(row, key[0], key[1]))
                rowvalues::Put(&request, key[0], key[1], *value);
        return true;
    };
    // The caller's value is the floor: starting from 3, answers 2, 7 and 5 leave 7.
    setup.onRow = [&highest](IQVDataset* answer) {
        const auto number = rowvalues::Find(answer, 0x0020, 0x0013);
        if (number && QVAtoi(*number) > highest)
            highest = QVAtoi(*number);
    };
    QVDicomDataset request;
    RunIODQuery(setup, request);
    for (; open > 0; --open)
        seriesrows::End();
}
