/*
 * Builds form bodies and settles how a transfer ends. formPost() wraps the text from formEncode()
 * in a POST request. finish() and finishWithError() compete for a transfer's one outcome:
 * whichever runs first sets done_, and later calls change nothing.
 */
#include "engine/net/http.h"

#include <cctype>

namespace vx {
namespace {

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

void appendEncoded(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // High four bits first, then the low four: the UTF-8 bytes C3 A9 of "é" become
            // "%C3%A9".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// The prefix must be given in lower case, since only the text's characters are lowered.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

std::string_view httpMethodName(HttpMethod method) {
    return method == HttpMethod::Post ? "POST" : "GET";
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even an empty pair writes "=", so out is empty only before the first pair: two empty
        // pairs give "=&=".
        if (!out.empty()) out += '&';
        appendEncoded(out, name);
        out += '=';
        appendEncoded(out, value);
    }
    return out;
}

HttpRequest formPost(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                     HttpLimits limits) {
    return {HttpMethod::Post, std::move(url), std::string(kFormContentType), formEncode(fields), limits};
}

bool isFetchableUrl(std::string_view url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

void HttpTransfer::finish(int status, std::string body) {
    if (done_) return;
    done_ = true;
    status_ = status;
    body_ = std::move(body);
}

void HttpTransfer::finishWithError(std::string error) {
    if (done_) return;
    done_ = true;
    transportError_ = error.empty() ? "transfer failed" : std::move(error);
}

}  // namespace vx
