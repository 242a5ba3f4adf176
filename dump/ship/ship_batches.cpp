#include "dump/ship/ship_batches.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

// The most bytes of a request's body.
constexpr size_t ship_batch_bytes = 1 << 20;

// The loop's state: the plan, how it sends, and what it did so far.
struct send_loop {
    const dump_ship_plan &plan;
    dump_engine engine;
    const std::string &url;
    dump_send_policy policy;
    dump_engine_limits limits;        // halved after a batch found too large
    size_t points_per_record;         // Prometheus: a sample per value; InfluxDB: a line per record
    size_t pending_sends;             // the records sent that the pending batch may hold
    dump_ship_result *result;
};

// What a batch sent left the loop to do.
enum batch_step {
    STEP_ON,    // go on from the next record to send (perhaps the same)
    STEP_STOP,  // the run stops: result says why
};

// The cursor once the first n new records are behind it.
dump_ship_cursor cursor_at(const dump_ship_plan &plan, size_t n)
{
    dump_ship_cursor at = plan.cursor;
    at.position = plan.start + n * plan.record_size;
    if (n > 0) {
        at.last_second = plan.fresh_seconds[n - 1];
        at.flags = plan.ordered_after[n - 1] ? DUMP_CURSOR_ORDERED : 0;
    } else {
        at.flags = plan.ordered_before ? DUMP_CURSOR_ORDERED : 0;
    }
    at.pending = std::max(at.position, plan.start_pending);
    return at;
}

// Writes the cursor at; false, with the loop stopped, when it cannot.
bool save(send_loop &loop, const dump_ship_cursor &at)
{
    if (dump_write_cursor(loop.plan.cursor_name, at) == 0)
        return true;
    loop.result->cursor_errno = errno;
    loop.result->stop = DUMP_SHIP_CURSOR_UNWRITTEN;
    loop.result->status = DUMP_FAILURE;
    return false;
}

batch_step cannot_encode(send_loop &loop)
{
    loop.result->stop = DUMP_SHIP_CANNOT_ENCODE;
    loop.result->status = DUMP_FAILURE;
    return STEP_STOP;
}

void accepted(send_loop &loop, size_t count, size_t points)
{
    loop.result->records_sent += static_cast<int64_t>(count);
    loop.result->points_sent += static_cast<int64_t>(points);
}

// Counts n records of kind among [from, to) of the records sent as
// refused.
void count_refused(send_loop &loop, size_t from, size_t to, int64_t n, dump_refusal_kind kind,
                   const std::string &words)
{
    const std::vector<dump_engine_record> &records = loop.plan.sending.records;
    dump_ship_refused &r = loop.result->refused[kind];
    int64_t earliest = records[from].second;
    for (size_t i = from; i < to; ++i)
        earliest = std::min(earliest, records[i].second);
    if (r.records == 0 || earliest < r.first)
        r.first = earliest;
    if (r.records == 0)
        r.words = words;
    r.records += n;
}

// Passes over the records [from, to) of the records sent, which the engine
// refused for good as kind (its words): counted as held when they may be
// (step 6 of ship_store.h), else as refused.
void pass_refused(send_loop &loop, size_t from, size_t to, dump_refusal_kind kind, const std::string &words)
{
    if (from >= to)
        return;
    const dump_ship_plan &plan = loop.plan;
    const bool may_be_held = plan.started_over || plan.read == DUMP_CURSOR_MISSING ||
                             plan.start + (plan.fresh_index[to - 1] + 1) * plan.record_size <= plan.start_pending;
    const int64_t n = static_cast<int64_t>(to - from);
    if (may_be_held && (kind == DUMP_REFUSED_OUT_OF_ORDER || kind == DUMP_REFUSED_DUPLICATE)) {
        loop.result->held_before += n;
        loop.result->records_sent += n;
        loop.result->points_sent += n * static_cast<int64_t>(loop.points_per_record);
        return;
    }
    count_refused(loop, from, to, n, kind, words);
}

// Where the newer part of the refused batch [next, end) begins: its newer
// half, or for "out of bounds" its last hour when the batch spans more
// (the head takes an hour before its latest sample).
size_t newer_part(const send_loop &loop, size_t next, size_t end, const dump_send_verdict &verdict)
{
    const std::vector<dump_engine_record> &records = loop.plan.sending.records;
    size_t probe = next + (end - next + 1) / 2;
    if (verdict.refusal == DUMP_REFUSED_OUT_OF_BOUNDS) {
        int64_t newest = records[next].second;
        for (size_t r = next; r < end; ++r)
            newest = std::max(newest, records[r].second);
        size_t hour = end;
        while (hour > next && records[hour - 1].second >= newest - 3600)
            --hour;
        if (hour > next && hour < end)
            probe = hour;
    }
    return probe;
}

// What became of a batch that Prometheus refused for good.
enum refusal_step {
    REFUSAL_PASSED,  // its records are counted, refused or held, and passed over
    REFUSAL_STOPS,   // the request for its newer part met an answer that stops the run
    REFUSAL_FAILED,  // its newer part could not be encoded
};

// Prometheus refused the whole batch [next, end) of the records sent for
// good (verdict): it stored none of it. The records it refuses are, per
// series, those before a time (older than its head, or than the last
// sample of their series): the older ones of the batch. One more request
// finds them: the newer part alone (newer_part), accepted, leaves the older
// part refused; refused too, the whole batch is. Its answer, when it stops
// the run, in *probe_verdict.
refusal_step probe_refusal(send_loop &loop, size_t next, size_t end, const dump_send_verdict &verdict,
                           dump_send_verdict *probe_verdict)
{
    if (end - next < 2) {
        pass_refused(loop, next, end, verdict.refusal, verdict.engine_message);
        return REFUSAL_PASSED;
    }
    const size_t probe = newer_part(loop, next, end, verdict);
    dump_engine_batch part;
    const dump_engine_limits part_limits = {(end - probe) * loop.points_per_record, SIZE_MAX};
    if (dump_engine_make_batch(loop.engine, loop.plan.store, loop.plan.sending, probe, part_limits, &part) != 0 ||
        part.count != end - probe)
        return REFUSAL_FAILED;
    dump_send_batch(loop.engine, loop.url, part, loop.policy, probe_verdict);
    ++loop.result->requests;
    if (probe_verdict->outcome == DUMP_SEND_ACCEPTED) {
        pass_refused(loop, next, probe, verdict.refusal, verdict.engine_message);
        accepted(loop, part.count, part.points);
        return REFUSAL_PASSED;
    }
    if (probe_verdict->outcome == DUMP_SEND_REFUSED && probe_verdict->refusal != DUMP_REFUSED_OTHER) {
        pass_refused(loop, next, probe, verdict.refusal, verdict.engine_message);
        pass_refused(loop, probe, end, probe_verdict->refusal, probe_verdict->engine_message);
        return REFUSAL_PASSED;
    }
    return REFUSAL_STOPS;
}

// Stops the run at the batch from the first_fresh-th new record on, which
// the engine refused, not for good, or could not take (verdict).
batch_step stop_at(send_loop &loop, size_t first_fresh, const dump_send_verdict &verdict)
{
    // Refused (a batch of one record too large is too): the engine stored
    // none of it, so the cursor loses the pending mark it was given.
    // Unreachable: the engine may hold it, the mark stays.
    if (verdict.outcome != DUMP_SEND_UNREACHABLE && !save(loop, cursor_at(loop.plan, first_fresh)))
        return STEP_STOP;
    loop.result->stop = DUMP_SHIP_STOPPED;
    loop.result->stop_verdict = verdict;
    loop.result->status =
        verdict.outcome == DUMP_SEND_UNREACHABLE ? DUMP_ENGINE_UNREACHABLE : DUMP_ENGINE_REFUSED;
    return STEP_STOP;
}

// Sends the batch that begins at the *next-th record to send, the cursor
// marking it pending first, and moves *next past it once the engine
// accepted it or refused it for good.
batch_step send_next(send_loop &loop, size_t *next)
{
    const dump_ship_plan &plan = loop.plan;
    dump_engine_batch batch;
    dump_engine_limits batch_limits = loop.limits;
    // The pending batch of an earlier run is sent again on its own, not
    // joined to records added since: a refusal of records it may hold is
    // then told from a refusal of new ones.
    if (*next < loop.pending_sends)
        batch_limits.points = std::min(batch_limits.points, (loop.pending_sends - *next) * loop.points_per_record);
    if (dump_engine_make_batch(loop.engine, plan.store, plan.sending, *next, batch_limits, &batch) != 0)
        return cannot_encode(loop);
    const size_t first_fresh = plan.fresh_index[*next];
    const size_t past_fresh = plan.fresh_index[*next + batch.count - 1] + 1;
    dump_ship_cursor ahead = cursor_at(plan, first_fresh);
    ahead.pending = std::max<uint64_t>(ahead.pending, plan.start + past_fresh * plan.record_size);
    if (!save(loop, ahead))
        return STEP_STOP;
    dump_send_verdict verdict;
    dump_send_batch(loop.engine, loop.url, batch, loop.policy, &verdict);
    ++loop.result->requests;
    if (verdict.outcome == DUMP_SEND_TOO_LARGE && batch.count > 1) {
        loop.limits.points = std::max<size_t>(1, batch.points / 2);
        return STEP_ON;
    }
    const size_t end = *next + batch.count;
    if (verdict.outcome == DUMP_SEND_ACCEPTED) {
        accepted(loop, batch.count, batch.points);
        *next = end;
        return STEP_ON;
    }
    // InfluxDB stored the batch but the points it dropped for good.
    if (verdict.outcome == DUMP_SEND_PARTLY_REFUSED) {
        const size_t dropped = std::min(verdict.dropped, batch.count);
        accepted(loop, batch.count - dropped, batch.points - dropped);
        count_refused(loop, *next, end, static_cast<int64_t>(dropped), verdict.refusal, verdict.engine_message);
        *next = end;
        return STEP_ON;
    }
    if (verdict.outcome != DUMP_SEND_REFUSED || verdict.refusal == DUMP_REFUSED_OTHER)
        return stop_at(loop, first_fresh, verdict);
    dump_send_verdict probe_verdict;
    const refusal_step step = probe_refusal(loop, *next, end, verdict, &probe_verdict);
    if (step == REFUSAL_FAILED)
        return cannot_encode(loop);
    if (step == REFUSAL_STOPS)
        return stop_at(loop, first_fresh, probe_verdict);
    *next = end;
    return STEP_ON;
}

}  // namespace

size_t dump_ship_default_points(dump_engine engine)
{
    return engine == DUMP_ENGINE_PROMETHEUS ? 2000 : 5000;
}

void dump_ship_send_plan(const dump_ship_request &request, const std::string &url, const dump_ship_plan &plan,
                         dump_ship_result *out)
{
    *out = dump_ship_result();
    const dump_engine engine = request.engine;
    const dump_engine_limits limits = {
        request.batch_points > 0 ? static_cast<size_t>(request.batch_points) : dump_ship_default_points(engine),
        ship_batch_bytes};
    send_loop loop = {plan, engine, url, dump_send_policy(), limits,
                      engine == DUMP_ENGINE_PROMETHEUS ? plan.sending.count : 1, 0, out};
    // --timeout bounds each answer, and the wait for a connection too.
    loop.policy.request_timeout_ms = static_cast<int>(request.timeout_seconds * 1000);
    loop.policy.connect_timeout_ms = std::min(loop.policy.connect_timeout_ms, loop.policy.request_timeout_ms);
    while (loop.pending_sends < plan.fresh_index.size() &&
           plan.start + (plan.fresh_index[loop.pending_sends] + 1) * plan.record_size <= plan.start_pending)
        ++loop.pending_sends;
    for (size_t next = 0; next < plan.sending.records.size();) {
        if (send_next(loop, &next) == STEP_STOP)
            return;
    }
    if (!save(loop, cursor_at(plan, plan.fresh_seconds.size())))
        return;
    if (!out->refused.empty())
        out->status = DUMP_SHIPPED_SOME_REFUSED;
}
