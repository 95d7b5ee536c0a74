#pragma once
// The base of every annotation of an image frame. The image store's records
// own lists of annotations and destroy them through this base; the rest of
// the interface comes with the annotations and measurements.

class BQVAnnotation
{
public:
    BQVAnnotation() = default;
    virtual ~BQVAnnotation() = default;

    BQVAnnotation(const BQVAnnotation&) = delete;
    BQVAnnotation& operator=(const BQVAnnotation&) = delete;
};
