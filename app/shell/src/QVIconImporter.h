#pragma once
// The program's glyphs: loads them from the resources and fits them to their
// places. Built with the start-up sequence; until then making one only says so.

#include <memory>

class QVIconImporter
{
public:
    QVIconImporter();
};

// The one importer of the process; the controller form makes it.
extern std::unique_ptr<QVIconImporter> IconImporter;
