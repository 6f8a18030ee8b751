// Planted: the game including the libcurl client, a backend, must not compile (include check).
#include "engine/net/http.h"
#include "engine/net/native/curl_http_client.h"
