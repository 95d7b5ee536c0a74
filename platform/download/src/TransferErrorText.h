#pragma once
// A failed transfer as the German status line says it: the causes people
// meet named in German ("Servername nicht gefunden"), libcurl's own English
// text only for the rare rest, after its number.

#include <curl/curl.h>

#include <string>

namespace qvdownload {

std::string TransferErrorText(CURLcode code);

} // namespace qvdownload
