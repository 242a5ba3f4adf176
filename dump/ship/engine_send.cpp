/*
 * Sends one batch body to a time-series engine over HTTP with libcurl, then turns the answer into
 * a verdict and a message. dump_send_batch retries send_once up to policy.tries times, with pauses
 * that double and are jittered. Each try runs on one process-wide curl handle guarded by a mutex,
 * with headers and credentials from request_headers. Callbacks catch the answer's body and
 * Location header, each capped in size. dump_read_engine_answer draws out the engine's message and
 * first bad point, with credentials from the environment redacted. dump_engine_url checks and
 * completes the URL before any send.
 */
#include "dump/ship/engine_send.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <random>
#include <thread>

namespace {

// The most of an answer's body that is kept: engines' messages are short.
constexpr size_t body_limit = 64 * 1024;
// The most bytes a message or bad point keeps once one_line has put it on one line; a longer text
// is cut there and followed by "...".
constexpr size_t message_limit = 500;

// libcurl's write callback appends to the std::string at context until it holds body_limit bytes.
// It still returns n for every chunk, so curl counts the chunk as taken and the transfer does not
// fail: a 100 KiB answer keeps its first 64 KiB.
size_t keep_body(char *bytes, size_t size, size_t count, void *context)
{
    std::string *body = static_cast<std::string *>(context);
    const size_t n = size * count;
    if (body->size() < body_limit)
        body->append(bytes, std::min(n, body_limit - body->size()));
    return n;
}

// Keeps the Location header of the last answer in *context (a
// std::string): a redirect's target.
size_t keep_location(char *bytes, size_t size, size_t count, void *context)
{
    std::string *location = static_cast<std::string *>(context);
    // libcurl calls this once per header line, with its line end included.
    const size_t n = size * count;
    const std::string line(bytes, n);
    // A new status line starts another answer's headers (after a 100).
    if (line.compare(0, 5, "HTTP/") == 0)
        location->clear();
    static const char name[] = "location:";
    // The name is matched case-insensitively, and the value is kept from just after the colon,
    // leading blank and CRLF included (one_line trims them later); a bare "location:" line keeps
    // nothing.
    if (n > sizeof name - 1 && strncasecmp(bytes, name, sizeof name - 1) == 0)
        *location = line.substr(sizeof name - 1, body_limit);
    return n;
}

// The value of the environment variable name, or null when unset or empty.
const char *from_environment(const char *name)
{
    const char *value = getenv(name);
    // An empty value counts as unset, so a variable set to "" sends no credential.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Appends code point c to *out in UTF-8.
void append_utf8(std::string *out, unsigned long c)
{
    // Writes at most three bytes, which covers what json_string passes: four hex digits, so below
    // 0x10000, with surrogates already replaced. For example, 0xE9 gives 0xC3 0xA9.
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The string value of "key" in a JSON object's text, unescaped; false when
// there is none.
bool json_string(const std::string &json, const char *key, std::string *out)
{
    // A light scan rather than a JSON parser: the first occurrence of the quoted key anywhere in
    // the text is taken, blanks are allowed around the colon, and the value must be a string.
    const std::string quoted = std::string("\"") + key + "\"";
    size_t at = json.find(quoted);
    if (at == std::string::npos)
        return false;
    at = json.find_first_not_of(" \t\r\n", at + quoted.size());
    if (at == std::string::npos || json[at] != ':')
        return false;
    at = json.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string::npos || json[at] != '"')
        return false;
    out->clear();
    // Reads up to the first unescaped quote or to the end of the text; a text that ends inside the
    // string still returns true with what was read.
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        // A backslash that is the last byte is kept as it is.
        if (json[at] != '\\' || at + 1 >= json.size()) {
            *out += json[at];
            continue;
        }
        const char e = json[++at];
        switch (e) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'r': *out += '\r'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'u':
            if (at + 4 < json.size()) {
                const unsigned long c = strtoul(json.substr(at + 1, 4).c_str(), nullptr, 16);
                append_utf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
                at += 4;
            }
            break;
        default: *out += e; break;  // \" \\ \/
        }
    }
    return true;
}

// text on one line: line breaks and tabs become spaces, the ends trimmed,
// cut at limit bytes on a character's boundary.
std::string one_line(const std::string &text, size_t limit)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    // Only spaces are trimmed, after the replacements above, so a text of nothing but blanks gives
    // "".
    const size_t begin = out.find_first_not_of(' ');
    if (begin == std::string::npos)
        return "";
    out = out.substr(begin, out.find_last_not_of(' ') - begin + 1);
    if (out.size() > limit) {
        // Walks back while the byte at cut is a UTF-8 continuation byte (10xxxxxx), so the cut
        // lands just before a sequence's lead byte. With limit 500 falling inside a two-byte
        // character that starts at 499, the text keeps 499 bytes, and "..." is added beyond the
        // limit.
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
        out += "...";
    }
    return out;
}

// The text between opening and the first closing after it in text, or
// empty.
std::string between(const std::string &text, const char *opening, const char *closing)
{
    // Only the first opening counts. For example, between("unable to parse 'x y': bad", "unable to
    // parse '", "': ") gives "x y".
    const size_t at = text.find(opening);
    if (at == std::string::npos)
        return "";
    const size_t from = at + strlen(opening);
    const size_t end = text.find(closing, from);
    return end == std::string::npos ? "" : text.substr(from, end - from);
}

// The engine's text in an answer's body: InfluxDB's "error" of its JSON,
// else the body.
std::string answer_text(dump_engine engine, const std::string &body)
{
    std::string text;
    // InfluxDB answers with a JSON object holding "error". Any other engine, or a body without
    // that field, is shown whole.
    if (engine != DUMP_ENGINE_INFLUXDB || !json_string(body, "error", &text))
        text = body;
    return text;
}

// libcurl's global set-up, once per process, before the first handle.
void start_curl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The pause before a retry: base_ms with jitter, from half of it to all.
void pause_with_jitter(int base_ms)
{
    // With base_ms 1000 the pause falls between 500 and 1000 ms, so several senders do not retry
    // in step. The generator is seeded once per thread.
    if (base_ms <= 0)
        return;
    static thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(base_ms / 2, base_ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(random)));
}

// The headers of a request to engine, its credentials from the environment
// (engine_send.h's top says which) among them, or set on curl as a user
// name and password. The caller frees the list (curl_slist_free_all).
curl_slist *request_headers(dump_engine engine, CURL *curl)
{
    // Prometheus remote write takes protobuf compressed by snappy; InfluxDB takes line protocol as
    // plain text.
    curl_slist *headers = nullptr;
    if (engine == DUMP_ENGINE_PROMETHEUS) {
        headers = curl_slist_append(headers, "Content-Type: application/x-protobuf");
        headers = curl_slist_append(headers, "Content-Encoding: snappy");
        headers = curl_slist_append(headers, "X-Prometheus-Remote-Write-Version: 0.1.0");
    } else {
        headers = curl_slist_append(headers, "Content-Type: text/plain; charset=utf-8");
    }
    headers = curl_slist_append(headers, "User-Agent: vlm_dump");
    // An empty "Expect:" removes the header libcurl adds for larger POST bodies, which saves a
    // round trip.
    headers = curl_slist_append(headers, "Expect:");  // no wait for "100 Continue"
    // A token takes precedence over a user name, and with neither no credentials go out. The
    // password is read with getenv, so a set but empty password sends an empty one.
    const char *token = from_environment(engine == DUMP_ENGINE_PROMETHEUS ? "OBRAN_VLM_PROMETHEUS_TOKEN" : "INFLUX_TOKEN");
    const char *user = from_environment(engine == DUMP_ENGINE_PROMETHEUS ? "OBRAN_VLM_PROMETHEUS_USERNAME" : "INFLUX_USERNAME");
    const char *password = getenv(engine == DUMP_ENGINE_PROMETHEUS ? "OBRAN_VLM_PROMETHEUS_PASSWORD" : "INFLUX_PASSWORD");
    std::string authorization;
    if (token != nullptr) {
        // Prometheus gets a "Bearer" scheme and InfluxDB a "Token" one. curl_slist_append copies
        // the text, so the local string may go out of scope.
        authorization = std::string("Authorization: ") + (engine == DUMP_ENGINE_PROMETHEUS ? "Bearer " : "Token ") + token;
        headers = curl_slist_append(headers, authorization.c_str());
    } else if (user != nullptr) {
        // Basic authentication is set on the handle itself; send_once resets the handle before
        // each request, so it does not carry over to the next.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password != nullptr ? password : "");
    }
    return headers;
}

// The failure of a request that ended with code, its answer's HTTP status
// status, libcurl's text error, in *verdict (DUMP_FAILED_NOTHING: none).
void note_failure(CURLcode code, long status, const char *error, dump_send_verdict *verdict)
{
    // A completed transfer counts as a failure only when the status is 5xx or 429 (busy), which
    // makes dump_send_batch try again. Refusals and 413 leave failure at NOTHING, which ends the
    // loop. Any libcurl code not listed keeps curl's error buffer text, or its generic text when
    // the buffer is empty.
    switch (code) {
    case CURLE_OK:
        if (dump_send_outcome_of(status) == DUMP_SEND_UNREACHABLE)
            verdict->failure = DUMP_FAILED_BUSY;
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        verdict->failure = DUMP_FAILED_CONNECT;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        verdict->failure = DUMP_FAILED_TIMEOUT;
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        verdict->failure = DUMP_FAILED_CUT_SHORT;
        break;
    default:
        verdict->failure = DUMP_FAILED_OTHER;
        verdict->detail = *error != '\0' ? error : curl_easy_strerror(code);
        break;
    }
}

// One request; fills status, body, failure and detail of *verdict.
void send_once(dump_engine engine, const std::string &url, const std::string &body, const dump_send_policy &policy,
               dump_send_verdict *verdict, std::string *answer, std::string *location)
{
    // Everything from the previous try is cleared, so the verdict and answer reflect the last try
    // only.
    answer->clear();
    location->clear();
    verdict->status = 0;
    verdict->failure = DUMP_FAILED_NOTHING;
    verdict->detail.clear();
    // One handle for the process, its options cleared before each request:
    // libcurl keeps its connection open, so that the batches of a run go
    // over one connection instead of a new one each (a handle serves one
    // request at a time).
    static std::mutex handle_mutex;
    static CURL *handle = nullptr;
    // The lock makes threads take turns on the one handle. curl_easy_reset clears its options but
    // keeps its open connections.
    std::lock_guard<std::mutex> lock(handle_mutex);
    if (handle == nullptr)
        handle = curl_easy_init();
    else
        curl_easy_reset(handle);
    CURL *curl = handle;
    // When curl_easy_init fails, handle stays null and the next call tries again.
    if (curl == nullptr) {
        verdict->failure = DUMP_FAILED_OTHER;
        verdict->detail = "curl_easy_init";
        return;
    }
    curl_slist *headers = request_headers(engine, curl);
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, as dump_engine_url also requires; CURLOPT_FOLLOWLOCATION is
    // left at libcurl's default, so a redirect comes back as its 3xx status.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which matters when requests run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // POSTFIELDS points into body without copying it; the caller's string outlives
    // curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(policy.connect_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(policy.request_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keep_location);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, location);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status stays 0 when no answer came, for example when the connection failed.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    verdict->status = status;
    note_failure(code, status, error, verdict);
    // The headers and the error buffer are this call's: the handle forgets
    // them before they go.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
}

}  // namespace

int dump_engine_url(dump_engine engine, const std::string &url, std::string *out)
{
    out->clear();
    size_t authority = 0;
    for (const char *scheme : {"http://", "https://"})
        if (url.compare(0, strlen(scheme), scheme) == 0)
            authority = strlen(scheme);
    if (authority == 0)
        return 1;
    const size_t path = url.find_first_of("/?#", authority);
    const std::string host = url.substr(authority, path == std::string::npos ? std::string::npos : path - authority);
    // An '@' would put user information in the URL; credentials come from the environment only.
    if (host.empty() || host.find('@') != std::string::npos)
        return 1;
    const size_t query = url.find('?');
    const size_t fragment = url.find('#');
    // A fragment anywhere in the URL is refused.
    if (fragment != std::string::npos)
        return 1;
    bool has_precision = false;
    if (query != std::string::npos) {
        // Wrapping the query in '&' lets each parameter be found as "&name=" whether it comes
        // first or last. Whole names are matched, so "&up=" is not taken for "&u=".
        const std::string parameters = "&" + url.substr(query + 1) + "&";
        // InfluxDB reads credentials from u= and p=: never from a URL.
        if (parameters.find("&u=") != std::string::npos || parameters.find("&p=") != std::string::npos)
            return 1;
        // A precision that is given must be ms, since batches carry millisecond stamps;
        // "precision=s" is refused rather than replaced.
        if (engine == DUMP_ENGINE_INFLUXDB && parameters.find("&precision=") != std::string::npos) {
            if (parameters.find("&precision=ms&") == std::string::npos)
                return 1;
            has_precision = true;
        }
    }
    *out = url;
    if (engine == DUMP_ENGINE_INFLUXDB && !has_precision)
        *out += query == std::string::npos ? "?precision=ms" : (url.back() == '?' || url.back() == '&' ? "precision=ms" : "&precision=ms");
    return 0;
}

// For example, 204 is accepted, 413 is too large, 503 and 429 are unreachable (and retried), while
// 400, 401, any 3xx and 0 are refused.
dump_send_outcome dump_send_outcome_of(long status)
{
    if (status >= 200 && status < 300)
        return DUMP_SEND_ACCEPTED;
    if (status == 413)
        return DUMP_SEND_TOO_LARGE;
    if (status >= 500 || status == 429)
        return DUMP_SEND_UNREACHABLE;
    return DUMP_SEND_REFUSED;
}

// Works in two passes. First, every occurrence of each secret of three bytes or more is replaced;
// shorter secrets are skipped. The search resumes after the inserted text.
std::string dump_redact_credentials(const std::string &text, const std::vector<std::string> &secrets)
{
    static const char redacted[] = "[redacted]";
    std::string out = text;
    for (const std::string &secret : secrets) {
        if (secret.size() < 3)
            continue;
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + sizeof redacted - 1))
            out.replace(at, secret.size(), redacted);
    }
    // Second, the value after each known credential name is redacted. Names are matched on a
    // lowercased copy that is edited in step with out, so offsets agree; "Authorization: Bearer
    // abc" becomes "Authorization: [redacted]".
    static const char *const names[] = {"proxy-authorization", "authorization", "set-cookie", "cookie",
                                        "x-api-key", "api-key", "token", "password"};
    std::string lower = out;
    for (char &c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (const char *name : names) {
        const size_t length = strlen(name);
        for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
            // After the name: quotes and blanks, then ':' or '=', then
            // blanks, quotes and '[' (a JSON echo of the headers) before
            // the value.
            size_t value = at + length;
            while (value < lower.size() && strchr("\"' \t", lower[value]) != nullptr && lower[value] != '\0')
                ++value;
            if (value >= lower.size() || (lower[value] != ':' && lower[value] != '='))
                continue;
            ++value;
            while (value < lower.size() && strchr("\"' \t", lower[value]) != nullptr && lower[value] != '\0')
                ++value;
            // When a longer name such as "proxy-authorization" was handled first, "authorization"
            // inside it finds [redacted] and moves on.
            if (lower.compare(value, sizeof redacted - 1, redacted) == 0)
                continue;  // done under a longer name
            while (value < lower.size() && strchr("\"' \t[", lower[value]) != nullptr && lower[value] != '\0')
                ++value;
            size_t end = value;
            // A value ends at a quote, a line end, '&', ']' or '}'; a [redacted] already inside it
            // is stepped over whole.
            while (end < lower.size() && strchr("\"'\r\n&]}", lower[end]) == nullptr)
                end += lower.compare(end, sizeof redacted - 1, redacted) == 0 ? sizeof redacted - 1 : 1;
            // An empty value is left as it is.
            if (end == value)
                continue;
            out.replace(value, end - value, redacted);
            lower.replace(value, end - value, redacted);
        }
    }
    return out;
}

// The texts dump_redact_credentials hides: the token, the password, and "user:password" both plain
// and in base64, as basic authentication sends it. The user name alone is not among them.
std::vector<std::string> dump_engine_credentials(dump_engine engine)
{
    const bool prometheus = engine == DUMP_ENGINE_PROMETHEUS;
    std::vector<std::string> out;
    const char *token = from_environment(prometheus ? "OBRAN_VLM_PROMETHEUS_TOKEN" : "INFLUX_TOKEN");
    const char *user = from_environment(prometheus ? "OBRAN_VLM_PROMETHEUS_USERNAME" : "INFLUX_USERNAME");
    const char *password = from_environment(prometheus ? "OBRAN_VLM_PROMETHEUS_PASSWORD" : "INFLUX_PASSWORD");
    if (token != nullptr)
        out.push_back(token);
    if (password != nullptr)
        out.push_back(password);
    if (user != nullptr) {
        // HTTP basic: "user:password" in base64, as the request carried it.
        const std::string pair = std::string(user) + ":" + (password != nullptr ? password : "");
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string base64;
        // Each group of three bytes gives four digits. A last group of two bytes gives three
        // digits and one '=', and a group of one byte gives two digits and "==".
        for (size_t i = 0; i < pair.size(); i += 3) {
            uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(pair[i])) << 16;
            if (i + 1 < pair.size())
                n |= static_cast<uint32_t>(static_cast<unsigned char>(pair[i + 1])) << 8;
            if (i + 2 < pair.size())
                n |= static_cast<unsigned char>(pair[i + 2]);
            base64 += digits[(n >> 18) & 63];
            base64 += digits[(n >> 12) & 63];
            base64 += i + 1 < pair.size() ? digits[(n >> 6) & 63] : '=';
            base64 += i + 2 < pair.size() ? digits[n & 63] : '=';
        }
        out.push_back(pair);
        out.push_back(base64);
    }
    return out;
}

// Only status 400 is examined. Prometheus's "out of order sample" gives DUMP_REFUSED_OUT_OF_ORDER
// with *dropped 0, and InfluxDB's "partial write: points beyond retention policy dropped=3" gives
// DUMP_REFUSED_RETENTION with *dropped 3.
dump_refusal_kind dump_refusal_of(dump_engine engine, long status, const std::string &text, size_t *dropped)
{
    *dropped = 0;
    if (status != 400)
        return DUMP_REFUSED_OTHER;
    if (engine == DUMP_ENGINE_PROMETHEUS) {
        // The texts of Prometheus' storage errors, as its receiver answers
        // them.
        static const std::pair<const char *, dump_refusal_kind> kinds[] = {
            {"out of bounds", DUMP_REFUSED_OUT_OF_BOUNDS},
            {"too old sample", DUMP_REFUSED_TOO_OLD},
            {"out of order sample", DUMP_REFUSED_OUT_OF_ORDER},
            {"duplicate sample for timestamp", DUMP_REFUSED_DUPLICATE},
        };
        for (const auto &kind : kinds)
            if (text.find(kind.first) != std::string::npos)
                return kind.second;
        return DUMP_REFUSED_OTHER;
    }
    // partial write: points beyond retention policy dropped=N
    // partial write: field type conflict: input field ... dropped=N
    if (text.compare(0, 14, "partial write:") != 0)
        return DUMP_REFUSED_OTHER;
    const dump_refusal_kind kind = text.find("points beyond retention policy") != std::string::npos
                                       ? DUMP_REFUSED_RETENTION
                                   : text.find("field type conflict") != std::string::npos ? DUMP_REFUSED_FIELD_TYPE
                                                                                          : DUMP_REFUSED_OTHER;
    // The last "dropped=" is taken. Missing digits or a count of 0 give OTHER, so a kind returned
    // from here always comes with at least one dropped point.
    const size_t at = text.rfind("dropped=");
    if (kind == DUMP_REFUSED_OTHER || at == std::string::npos)
        return DUMP_REFUSED_OTHER;
    const char *digits = text.c_str() + at + 8;
    char *end = nullptr;
    const unsigned long long n = strtoull(digits, &end, 10);
    if (end == digits || n == 0)
        return DUMP_REFUSED_OTHER;
    *dropped = static_cast<size_t>(n);
    return kind;
}

void dump_read_engine_answer(dump_engine engine, const std::string &body, std::string *message,
                             std::string *bad_point)
{
    // Redaction comes before extraction, so neither the message nor the bad point carries a
    // credential.
    const std::string text = dump_redact_credentials(answer_text(engine, body), dump_engine_credentials(engine));
    bad_point->clear();
    // For Prometheus the bad point is the rest of the line after "for series "; the appended "\n"
    // lets it end at the text's end.
    if (engine == DUMP_ENGINE_INFLUXDB) {
        // unable to parse 'LINE': REASON
        *bad_point = between(text, "unable to parse '", "': ");
    } else {
        *bad_point = between(text + "\n", "for series ", "\n");
    }
    *message = one_line(text, message_limit);
    *bad_point = one_line(*bad_point, message_limit);
}

int dump_send_batch(dump_engine engine, const std::string &url, const dump_engine_batch &batch,
                    const dump_send_policy &policy, dump_send_verdict *out)
{
    *out = dump_send_verdict();
    out->url = url;
    out->points = batch.points;
    start_curl();
    std::string answer, location;
    int pause_ms = policy.first_pause_ms;
    // Tries at least once even when policy.tries is 0. With first_pause_ms 500, the pauses before
    // tries 2, 3 and 4 are about 500, 1000 and 2000 ms, each jittered down to half. Only transport
    // failures and 5xx or 429 answers are retried.
    for (int attempt = 0; attempt < std::max(policy.tries, 1); ++attempt) {
        if (attempt > 0) {
            pause_with_jitter(pause_ms);
            pause_ms *= 2;
        }
        ++out->tries;
        send_once(engine, url, batch.body, policy, out, &answer, &location);
        if (out->failure == DUMP_FAILED_NOTHING)
            break;
    }
    // After every try has failed the outcome is UNREACHABLE; a busy engine still keeps its last
    // status, so its message is read below.
    out->outcome = out->failure != DUMP_FAILED_NOTHING ? DUMP_SEND_UNREACHABLE : dump_send_outcome_of(out->status);
    if (out->status != 0)
        dump_read_engine_answer(engine, answer, &out->engine_message, &out->bad_point);
    // The Location is kept only for a redirect, because it is not followed, and it is redacted
    // like the body.
    if (out->status >= 300 && out->status < 400)
        out->location = one_line(dump_redact_credentials(location, dump_engine_credentials(engine)), message_limit);
    if (out->outcome == DUMP_SEND_REFUSED) {
        // A refusal that names dropped points becomes PARTLY_REFUSED.
        out->refusal = dump_refusal_of(engine, out->status, answer_text(engine, answer), &out->dropped);
        if (out->dropped > 0)
            out->outcome = DUMP_SEND_PARTLY_REFUSED;
    }
    // Returns 0 only when the batch was accepted; a partial refusal returns 1 as well.
    return out->outcome == DUMP_SEND_ACCEPTED ? 0 : 1;
}

vlm_message dump_send_verdict_message(const dump_send_verdict &verdict)
{
    const vlm_arg url = vlm_bytes_arg(verdict.url.c_str());
    const vlm_arg points = vlm_number_arg(static_cast<int64_t>(verdict.points));
    const vlm_arg status = vlm_number_arg(verdict.status);
    const vlm_arg tries = vlm_number_arg(verdict.tries);
    // An accepted batch gives no message. A 3xx answer arrives here as a refusal, so the redirect
    // texts sit under REFUSED.
    switch (verdict.outcome) {
    case DUMP_SEND_ACCEPTED:
        break;
    case DUMP_SEND_REFUSED:
    case DUMP_SEND_PARTLY_REFUSED:
        // A redirect is not followed: a write sent elsewhere is the user's
        // choice, so the message names where.
        if (verdict.status >= 300 && verdict.status < 400) {
            if (verdict.location.empty())
                return vlm_msg(VLM_TR("Dump",
                                      "%1 answered with a redirect (HTTP %2) that names no target; it is not "
                                      "followed",
                                      "%1 is a URL, %2 an HTTP status"),
                               {url, status});
            return vlm_msg(VLM_TR("Dump",
                                  "%1 answered with a redirect (HTTP %2) to %3, which is not followed: give --ship "
                                  "that URL if the engine is there",
                                  "%1 is a URL, %2 an HTTP status, %3 the URL the answer names; do not translate "
                                  "--ship"),
                           {url, status, vlm_bytes_arg(verdict.location.c_str())});
        }
        if (!verdict.bad_point.empty())
            return vlm_msg(VLM_TR("Dump", "%1 refused %2 points (HTTP %3): %4; the first bad point: %5",
                                  "%1 is a URL, %2 a number, %3 an HTTP status, %4 the engine's own message "
                                  "(not translated), %5 a point as the engine shows it"),
                           {url, points, status, vlm_bytes_arg(verdict.engine_message.c_str()),
                            vlm_bytes_arg(verdict.bad_point.c_str())});
        if (!verdict.engine_message.empty())
            return vlm_msg(VLM_TR("Dump", "%1 refused %2 points (HTTP %3): %4",
                                  "%1 is a URL, %2 a number, %3 an HTTP status, %4 the engine's own message "
                                  "(not translated)"),
                           {url, points, status, vlm_bytes_arg(verdict.engine_message.c_str())});
        return vlm_msg(VLM_TR("Dump", "%1 refused %2 points (HTTP %3) without saying why",
                              "%1 is a URL, %2 a number, %3 an HTTP status"),
                       {url, points, status});
    case DUMP_SEND_TOO_LARGE:
        return vlm_msg(VLM_TR("Dump", "%1 found %2 points too many for one request (HTTP 413)",
                              "%1 is a URL, %2 a number"),
                       {url, points});
    case DUMP_SEND_UNREACHABLE:
        // BUSY means the engine answered 5xx or 429 at every try. OTHER carries libcurl's own text
        // in detail, and the remaining failures get a translated reason.
        switch (verdict.failure) {
        case DUMP_FAILED_BUSY:
            return vlm_msg(VLM_TR("Dump", "%1 failed to take %2 points at each of %3 tries (HTTP %4): %5",
                                  "%1 is a URL, %2 and %3 numbers, %4 an HTTP status, %5 the engine's own "
                                  "message (not translated)"),
                           {url, points, tries, status, vlm_bytes_arg(verdict.engine_message.c_str())});
        case DUMP_FAILED_OTHER:
            return vlm_msg(VLM_TR("Dump", "%1 could not be reached at each of %2 tries: %3",
                                  "%1 is a URL, %2 a number of tries, %3 why: one of the texts "
                                  "'no connection', 'no answer within the time allowed', 'the answer was cut "
                                  "short' (translated), or libcurl's own text"),
                           {url, tries, vlm_bytes_arg(verdict.detail.c_str())});
        default: {
            const vlm_text why =
                verdict.failure == DUMP_FAILED_CONNECT
                    ? VLM_TR("Dump", "no connection", "why an engine could not be reached")
                : verdict.failure == DUMP_FAILED_TIMEOUT
                    ? VLM_TR("Dump", "no answer within the time allowed", "why an engine could not be reached")
                    : VLM_TR("Dump", "the answer was cut short", "why an engine could not be reached");
            return vlm_msg(VLM_TR("Dump", "%1 could not be reached at each of %2 tries: %3",
                                  "%1 is a URL, %2 a number of tries, %3 why: one of the texts "
                                  "'no connection', 'no answer within the time allowed', 'the answer was cut "
                                  "short' (translated), or libcurl's own text"),
                           {url, tries, vlm_text_arg(why)});
        }
        }
    }
    return vlm_no_message();
}
