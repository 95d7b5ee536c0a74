#pragma once
// Where server records come from besides the start-up's "Default": the
// numbered server sections of RAZUzoruv.ini and the address of a web-portal
// call. Both read RAZUzoruv.ini of the configuration folder, put a new record
// into the server table (records are never freed) and ask the controller form
// to connect it (WM_KV_CONNECTION_LOST). GUI thread only.

#include "TQVString.h"

struct QVIODServer;

// TNEWDATAFORM::AddIODServerFromIni: the record of the section; null when the
// section lacks a name, an address or a port. An existing record of that name
// (any case) is returned unchanged; the connection is asked for again only
// while the record waits for it.
QVIODServer* AddIODServerFromIni(const TQVString& section);

// TNEWDATAFORM::AddIODServerFromUrl: looks the address's host, port and first
// path segment up as "host:port/segment", then "host:port", and adds a record
// for the server found as AddIODServerFromIni does (no matching flags, not
// configured). Returns the name read (also stored in `name`): "Offline" when
// the section asks for downloads only, empty when none was found.
TQVString AddIODServerFromUrl(const TQVString& url, TQVString& name);
