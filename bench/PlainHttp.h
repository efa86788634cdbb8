#pragma once

// The web way's floor: a form POST through libcurl's easy interface and nothing of ours, on a
// connection of its own (as our client makes one per request), HTTP/1.0 as our client speaks it.
// Call curl_global_init once before the first.

#include <curl/curl.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace crivex::bench {

namespace detail {

inline size_t appendBody(char *data, size_t size, size_t count, void *body)
{
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

} // namespace detail

// The answer's body to a form already encoded; a transport failure or a status other than 200
// throws.
inline std::string PlainPostBody(const std::string &url, const std::string &form)
{
    CURL *curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, detail::appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || status != 200)
        throw std::runtime_error("the plain POST failed: " + std::string(curl_easy_strerror(result)) + ", status " +
                                 std::to_string(status));
    return body;
}

// The same with the fields form-encoded.
inline std::string PlainPost(const std::string &url, const std::vector<std::pair<std::string, std::string>> &fields)
{
    CURL *curl = curl_easy_init();
    std::string form;
    for (const auto &[name, value] : fields) {
        char *text = curl_easy_escape(curl, value.c_str(), int(value.size()));
        form += (form.empty() ? "" : "&") + name + '=' + text;
        curl_free(text);
    }
    curl_easy_cleanup(curl);
    return PlainPostBody(url, form);
}

} // namespace crivex::bench
