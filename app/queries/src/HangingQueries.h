#pragma once
// The hanging protocol queries to the "DEFAULT" server: the distinct
// modalities, study descriptions and devices of the user's protocols into the
// hanging manager's three lists, the rows of one protocol key into its layout
// pages, and the full viewport record of every page. All run on the query
// frame; GUI thread only.
//
// They keep the names of the controller form's operations; as free functions
// they need nothing of the form but the manager, which reaches them through
// its hanging calls.

class IQVDataset;

// `request` belongs to the caller and is only read; an absent key is sent
// empty.
void queryIODHanging_Modality();
void queryIODHanging_Study(IQVDataset* request);
void queryIODHanging_Device(IQVDataset* request);
void queryIODHanging_Series(IQVDataset* request);
// Page by page, the full record of the page's hanging by its id. An answer
// reaches only the page it was asked for, and only while the pages were not
// rebuilt since the run began; a run whose pages were rebuilt sends no
// further request.
void queryIODHanging_ViewPorts();
