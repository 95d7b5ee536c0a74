#pragma once
// The server-held settings the viewer asks for: remote DICOM nodes, DICOM
// printers, RIS user ids, shortcuts, window presets, favourite tools, and a
// study's keywords and deletion lock; each a table or view whose columns are
// named by the keys that ask for them, and the routes that send a request
// there.

namespace zaz {

class ZazDatabase;

// Makes the tables, views and routes; throws std::runtime_error when a
// statement fails.
void CreateSettingsRoutes(ZazDatabase& database);

} // namespace zaz
