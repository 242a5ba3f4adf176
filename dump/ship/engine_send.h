// Sending one batch (engine_batch.h) to a time-series engine over HTTP, and
// the engine's verdict on it.
//
// HTTP goes through libcurl's easy interface, one blocking request at a
// time: no event loop, so that a library without Qt can send too (Qt
// Network would need a running QCoreApplication event loop). One handle
// serves the process, so that its requests to one engine share a
// connection that stays open.
//
// The request: POST of batch.body to the URL that dump_engine_url gives,
// with these headers and no others but Host, Content-Length, Accept and
// the credentials:
//   Prometheus (remote write 1.0, the receiver's URL as given, for example
//   http://prometheus:9090/api/v1/write):
//     Content-Type: application/x-protobuf
//     Content-Encoding: snappy
//     X-Prometheus-Remote-Write-Version: 0.1.0
//     User-Agent: vlm_dump
//   InfluxDB 1.x write API (the given /write URL with precision=ms added):
//     Content-Type: text/plain; charset=utf-8
//     User-Agent: vlm_dump
// Credentials come from the environment only, never from a URL or a
// command line (dump_engine_url refuses a URL with a user name):
//   InfluxDB: INFLUX_USERNAME and INFLUX_PASSWORD (HTTP basic), as InfluxDB's
//   own command-line client reads them, or INFLUX_TOKEN ("Authorization:
//   Token ...", as the 2.x compatibility API takes it).
//   Prometheus: OBRAN_VLM_PROMETHEUS_USERNAME and
//   OBRAN_VLM_PROMETHEUS_PASSWORD (HTTP basic), or
//   OBRAN_VLM_PROMETHEUS_TOKEN ("Authorization: Bearer ...").
//
// The verdict, and what the caller does with it:
//   accepted     any 2xx: the engine stored the batch; move past its records.
//   refused      any other 4xx (or a 1xx/3xx): the engine will not take it
//                as it is, and sending it again gives the same answer. Its
//                refusal says which kind (dump_refusal_of):
//                  for good: samples the engine never takes, whatever the
//                  request around them (Prometheus answers 400 "out of
//                  bounds", "too old sample", "out of order sample" or
//                  "duplicate sample for timestamp" and stores none of the
//                  request: the whole request is rolled back, as
//                  Prometheus 2.42's remote write receiver does, and its
//                  text names the kind of the first sample it refused, no
//                  sample); the caller finds and passes over those samples
//                  (ship_store.h).
//                  other: stop, report the message (it names the first bad
//                  point when the engine's answer does), keep the place.
//   partly refused  InfluxDB's 400 "partial write: ... dropped=N" of a kind
//                for good ("points beyond retention policy", "field type
//                conflict"): it stored the other points of the request and
//                dropped N (verdict.dropped); move past the batch, counting
//                them.
//   A 3xx answer is a refusal that names the redirect and its target
//   (Location), never followed: a write sent again elsewhere is the user's
//   choice, not the sender's.
//   too large    413: make the batch again from the same record with half
//                its points, and send that; a batch of one record that is
//                still too large is a refusal.
//   unreachable  no connection, no answer within the time allowed, an answer
//                cut short, a 5xx or a 429, on every try: stop and keep the
//                place; a later run sends the batch again. The engine may
//                have stored it before its answer was lost: InfluxDB takes
//                the same points again unchanged, Prometheus takes a sample
//                equal to the last of its series and refuses an earlier one
//                ("out of order sample"), and that refusal after an
//                unreachable verdict is no fault of the points.
// Tries: policy.tries at most, the pause before the n-th retry
// first_pause_ms * 2^(n-1) with jitter (from half of it to all of it), so
// that a run takes at most tries * request_timeout_ms plus the pauses.
#ifndef VLM_DUMP_ENGINE_SEND_H
#define VLM_DUMP_ENGINE_SEND_H

#include <string>
#include <vector>

#include "dump/ship/engine_batch.h"
#include "report/message_text.h"

struct dump_send_policy {
    int tries = 3;
    int first_pause_ms = 500;
    int connect_timeout_ms = 5000;    // to open the connection
    int request_timeout_ms = 30000;   // the whole request, connection included
};

enum dump_send_outcome {
    DUMP_SEND_ACCEPTED,
    DUMP_SEND_REFUSED,
    DUMP_SEND_TOO_LARGE,
    DUMP_SEND_UNREACHABLE,
    DUMP_SEND_PARTLY_REFUSED,
};

// What kind of refusal an engine's answer of HTTP 400 is (the texts above).
enum dump_refusal_kind {
    DUMP_REFUSED_OTHER,          // not known to be for good: stop there
    DUMP_REFUSED_OUT_OF_BOUNDS,  // Prometheus: older than its head takes
    DUMP_REFUSED_TOO_OLD,        // Prometheus: older than its out-of-order window
    DUMP_REFUSED_OUT_OF_ORDER,   // Prometheus: older than the last sample of its series
    DUMP_REFUSED_DUPLICATE,      // Prometheus: another value at a time its series holds
    DUMP_REFUSED_RETENTION,      // InfluxDB: beyond the retention policy
    DUMP_REFUSED_FIELD_TYPE,     // InfluxDB: a field of another type holds the values
};

// Why the last try found the engine unreachable.
enum dump_send_failure {
    DUMP_FAILED_NOTHING,    // an answer came
    DUMP_FAILED_CONNECT,    // no connection (refused, no route, name unknown)
    DUMP_FAILED_TIMEOUT,    // no whole answer within the time allowed
    DUMP_FAILED_CUT_SHORT,  // the connection closed before the whole answer
    DUMP_FAILED_BUSY,       // the engine answered 5xx or 429
    DUMP_FAILED_OTHER,      // anything else libcurl reports (its text in detail)
};

struct dump_send_verdict {
    dump_send_outcome outcome = DUMP_SEND_UNREACHABLE;
    dump_send_failure failure = DUMP_FAILED_NOTHING;
    long status = 0;              // the last answer's HTTP status; 0 when none came
    int tries = 0;                // requests made
    size_t points = 0;            // the batch's points
    std::string url;              // where it went
    std::string engine_message;   // the engine's message from its answer's body (one line, bounded)
    std::string bad_point;        // the first bad point that message names, or empty
    std::string detail;           // DUMP_FAILED_OTHER: libcurl's text
    std::string location;         // a 3xx answer's Location (credentials redacted, one line), or empty
    dump_refusal_kind refusal = DUMP_REFUSED_OTHER;  // refused or partly refused: of what kind
    size_t dropped = 0;           // partly refused: the points the engine dropped
};

// The URL to send to from the one given: Prometheus's as given; InfluxDB's
// with "precision=ms" added to its query (kept when it is there). 1, with
// *out empty, when url is not http:// or https://, carries a user name or
// password, or names another precision.
int dump_engine_url(dump_engine engine, const std::string &url, std::string *out);

// Sends batch to url (as dump_engine_url gives it) under policy; the
// verdict in *out (replaced). 0 when the engine accepted it, else 1.
int dump_send_batch(dump_engine engine, const std::string &url, const dump_engine_batch &batch,
                    const dump_send_policy &policy, dump_send_verdict *out);

// The outcome of an answer of HTTP status (2xx accepted, 413 too large,
// 5xx and 429 unreachable once the tries are spent, else refused).
dump_send_outcome dump_send_outcome_of(long status);

// Reads the engine's message out of an answer's body (InfluxDB: the
// "error" of its JSON; Prometheus: its text) into *message, one line at
// most 500 bytes, and the first bad point it names into *bad_point (empty
// when it names none). Both carry no credential: dump_redact_credentials
// over the whole text first, with the values of the environment's
// credentials for engine, so that a server that echoes the request's
// headers never puts them on the terminal.
void dump_read_engine_answer(dump_engine engine, const std::string &body, std::string *message,
                             std::string *bad_point);

// text with every credential in it replaced by "[redacted]": each of
// secrets (values shorter than 3 bytes are left: they would blot out the
// text, and are no secret), and the value after a credential's name
// (Authorization, Proxy-Authorization, Cookie, Set-Cookie, X-API-Key,
// API-Key, token, password, in any case) and ':' or '=', up to the end of
// its line, a quote, '&', ']' or '}'.
std::string dump_redact_credentials(const std::string &text, const std::vector<std::string> &secrets);

// The values of the credentials that requests to engine carry, from the
// environment (engine_send.h's top says which), as they may come back:
// the token, the password, "user:password" and its base64.
std::vector<std::string> dump_engine_credentials(dump_engine engine);

// The kind of refusal of an answer of HTTP status whose engine's text (the
// whole of it: InfluxDB's "error", Prometheus' body) is text; for
// InfluxDB's partial write of a kind for good, the points dropped in
// *dropped (else 0). DUMP_REFUSED_OTHER for any status but 400.
dump_refusal_kind dump_refusal_of(dump_engine engine, long status, const std::string &text, size_t *dropped);

// The verdict as a message, for a refusal, a batch too large or an engine
// unreachable ("" message for an accepted batch); its markers point into
// verdict, which must outlive it.
vlm_message dump_send_verdict_message(const dump_send_verdict &verdict);

#endif
