/*
 * Maps libcurl's result codes to the short German causes shown to the user, grouping codes that
 * mean the same to a reader; codes without a case keep their number and libcurl's text.
 */
#include "TransferErrorText.h"

namespace qvdownload {

std::string TransferErrorText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Servername nicht gefunden";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Proxy nicht gefunden";
    case CURLE_COULDNT_CONNECT:
        return "Server nicht erreichbar";
    case CURLE_OPERATION_TIMEDOUT:
        // The literal is split because "be" would be read as more hex digits of the escape; the
        // "l" in "ungültige" below needs no split.
        return "Zeit\xc3\xbc" "berschreitung";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return "sichere Verbindung nicht aufgebaut";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return "Verbindung abgebrochen";
    case CURLE_TOO_MANY_REDIRECTS:
        return "zu viele Weiterleitungen";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return "ung\xc3\xbcltige Adresse";
    case CURLE_WRITE_ERROR:
        return "Datei nicht geschrieben";
    case CURLE_ABORTED_BY_CALLBACK:
        return "abgebrochen";
    default:
        return "Fehler " + std::to_string(static_cast<int>(code)) + " (" + curl_easy_strerror(code) + ")";
    }
}

} // namespace qvdownload
