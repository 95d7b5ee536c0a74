#pragma once
// Queries that follow a new copy of the server settings. Built with the study
// queries.

// queryIODOtherServers: the series of the tree's patients on the further data
// servers (SeriesQueries.h).
#include "SeriesQueries.h"
