#pragma once
// Waiting until a control connection has sent the SQL statements queued on
// it, so that a query sent afterwards reads what they changed (the
// connection sends queued queries before statements in one pass).

#include <chrono>

class QVControlConnection;

// Waits, processing window messages (the query frame's way, else the
// application's), until the connection holds no queued statement; false
// when the limit passed first.
bool AwaitStatementsSent(QVControlConnection& control, std::chrono::milliseconds limit);
