/*
 * Hands libcurl easy handles and header lists to libcurl's own cleanup functions.
 */
#include "common/deleters.h"

#include <curl/curl.h>

namespace zelvo {

void CurlEasyDeleter::operator()(CURL* handle) const { curl_easy_cleanup(handle); }

void CurlHeaderListDeleter::operator()(curl_slist* list) const { curl_slist_free_all(list); }

} // namespace zelvo
