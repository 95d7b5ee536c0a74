#pragma once
// Queries that follow a new copy of the server settings. Built with the study
// queries.

// Repeats the last series query on the further data servers
// (IODDataServer<n> of RAZUzoruv.ini); rows keep the name of their server.
void queryIODOtherServers();
// TNEWDATAFORM::LoadTestImages: opens the test studies (TestPatientNames,
// TestStudyInstances); exceptions are logged.
void LoadTestImages();
