/*
 * Turns the outcome of a --ship run of one store into messages. dump_ship_say_plan speaks for what
 * dump_plan_ship found, and dump_ship_say_result speaks for what the send loop did. Each builds a
 * translated vlm_message and prints it through say, so the order of messages follows the order of
 * the calls inside these two functions. Errors, warnings and the cursor-not-followed notice go to
 * stderr. The nothing-new line and the shipped summary go to stdout. The helpers read only the
 * request, the plan and the result, never the store.
 */
#include "dump/ship/ship_report.h"

#include <QByteArray>
#include <cstdio>

#include "dump/text/time_text.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"

namespace {

// This is the user-facing, capitalised name. Every engine other than DUMP_ENGINE_PROMETHEUS is
// shown as InfluxDB.
const char *engine_name(dump_engine engine)
{
    return engine == DUMP_ENGINE_PROMETHEUS ? "Prometheus" : "InfluxDB";
}

// Every message of this file passes through here. The message is rendered to text first, so the
// caller's choice of stream alone decides where it lands.
void say(const vlm_message &message, FILE *stream)
{
    print_to_stream(vlm_message_text(message), stream);
}

// Serves both the database and the cursor. error_number is the errno kept in the plan, not the
// current errno, so calls made since the failure cannot change the reason shown.
void say_cannot_read(const std::string &name, int error_number)
{
    say(vlm_msg(VLM_TR("Dump", "Error: cannot read %1: %2\n", "%1 is a file name; %2 the system's reason"),
                {vlm_bytes_arg(name.c_str()), vlm_errno_arg(error_number)}),
        stderr);
}

void say_cannot_encode(const store_file_names &files, dump_engine engine)
{
    say(vlm_msg(VLM_TR("Dump", "Error: the records of %1 cannot be encoded for %2\n",
                       "%1 is a store's name; %2 is Prometheus or InfluxDB"),
                {vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(engine_name(engine))}),
        stderr);
}

// The failure that stopped the plan (none: nothing).
void say_plan_failure(const dump_ship_request &request, const store_file_names &files, const dump_ship_plan &plan)
{
    // DUMP_SHIP_PLAN_REPORTED stays silent because the record reader already said why the database
    // could not be opened. Printing here too would give the reason twice.
    switch (plan.failure) {
    case DUMP_SHIP_PLAN_OK:
    case DUMP_SHIP_PLAN_REPORTED:
        break;
    case DUMP_SHIP_PLAN_CANNOT_NAME:
        say(vlm_msg(VLM_TR("Dump", "Error: %1 cannot carry the metric, the user or the value labels of %2; nothing shipped\n",
                           "%1 is Prometheus or InfluxDB; %2 a store's name"),
                    {vlm_bytes_arg(engine_name(request.engine)), vlm_bytes_arg(files.label.c_str())}),
            stderr);
        break;
    case DUMP_SHIP_PLAN_CANNOT_READ:
        // failure_name is whichever file failed, the database or the cursor, so one message covers
        // both.
        say_cannot_read(plan.failure_name, plan.failure_errno);
        break;
    case DUMP_SHIP_PLAN_CANNOT_MAKE_STATE:
        say(vlm_msg(VLM_TR("Dump", "Error: cannot create the directory %1: %2\n",
                           "%1 is a directory name; %2 the system's reason"),
                    {vlm_bytes_arg(plan.failure_name.c_str()), vlm_errno_arg(plan.failure_errno)}),
            stderr);
        break;
    }
}

// Why the engine refuses records of kind, for the user.
vlm_text refusal_reason(dump_refusal_kind kind)
{
    // The Prometheus and InfluxDB kinds share one enum, so the kind alone picks the phrase and the
    // engine is not needed. The phrase becomes %5 of the refused-records warning.
    switch (kind) {
    case DUMP_REFUSED_OUT_OF_BOUNDS:
        return VLM_TR("Dump", "older than its head takes", "why Prometheus refused records");
    case DUMP_REFUSED_TOO_OLD:
        return VLM_TR("Dump", "older than its out-of-order window", "why Prometheus refused records");
    case DUMP_REFUSED_OUT_OF_ORDER:
        return VLM_TR("Dump", "older than the samples it holds of their series", "why Prometheus refused records");
    case DUMP_REFUSED_DUPLICATE:
        return VLM_TR("Dump", "another value at a time it holds of their series", "why Prometheus refused records");
    case DUMP_REFUSED_RETENTION:
        return VLM_TR("Dump", "older than its retention policy keeps", "why InfluxDB refused records");
    case DUMP_REFUSED_FIELD_TYPE:
        return VLM_TR("Dump", "their fields hold values of another type", "why InfluxDB refused records");
    case DUMP_REFUSED_OTHER:
        break;
    }
    // DUMP_REFUSED_OTHER, and any value outside the listed cases, gets the generic word.
    return VLM_TR("Dump", "refused", "why an engine refused records");
}

// What the user can do to keep records of kind.
vlm_text refusal_remedy(dump_refusal_kind kind)
{
    // The three age-related Prometheus kinds share one remedy: widen the out-of-order window, or
    // backfill through OpenMetrics and promtool.
    switch (kind) {
    case DUMP_REFUSED_OUT_OF_BOUNDS:
    case DUMP_REFUSED_TOO_OLD:
    case DUMP_REFUSED_OUT_OF_ORDER:
        return VLM_TR("Dump",
                      "To keep them: let Prometheus take older samples (storage.tsdb.out_of_order_time_window in "
                      "its configuration) before shipping again with another --state, or backfill the history: "
                      "vlm_dump --openmetrics, then promtool tsdb create-blocks-from openmetrics",
                      "do not translate storage.tsdb.out_of_order_time_window, --state, vlm_dump --openmetrics "
                      "and promtool tsdb create-blocks-from openmetrics");
    case DUMP_REFUSED_DUPLICATE:
        return VLM_TR("Dump",
                      "Another writer sends the same series to Prometheus: give this store's points their own "
                      "names or user",
                      "what the user can do about duplicate samples");
    case DUMP_REFUSED_RETENTION:
        return VLM_TR("Dump", "To keep them: ship to a retention policy that keeps them (ALTER RETENTION POLICY)",
                      "do not translate ALTER RETENTION POLICY");
    case DUMP_REFUSED_FIELD_TYPE:
        return VLM_TR("Dump",
                      "To keep them: ship to another database or measurement, where the fields hold integers",
                      "what the user can do about a field type conflict");
    case DUMP_REFUSED_OTHER:
        break;
    }
    return refusal_reason(kind);  // never counted: a refusal not for good stops the run
}

// The records left out of the run (steps 4 and 7 of ship_store.h), held by
// the engine already, and refused for good, each kind counted once.
void say_left_out(const dump_ship_request &request, const store_file_names &files, const dump_ship_plan &plan,
                  const dump_ship_result &result)
{
    // The records left out while planning are reported first, because they are known before any
    // request. Both of these warnings print even under --quiet.
    if (plan.no_millisecond.count > 0) {
        // no_millisecond.first is a second of the Unix epoch, shown as an ISO time.
        const std::string time = dump_iso_time_text(plan.no_millisecond.first);
        say(vlm_msg(VLM_TR("Dump",
                           "Warning: records not shipped: %1 (the first at %2), each beyond the %3th record of its "
                           "file in one second, which has no millisecond left for it\n",
                           "%1 is a number; %2 a time stamp; %3 is 1000"),
                    {vlm_number_arg(plan.no_millisecond.count), vlm_bytes_arg(time.c_str()),
                     vlm_number_arg(DUMP_STAMPS_PER_SECOND)}),
            stderr);
    }
    if (plan.out_of_order.count > 0) {
        const std::string time = dump_iso_time_text(plan.out_of_order.first);
        say(vlm_msg(VLM_TR("Dump",
                           "Warning: records not shipped to Prometheus: %1 (the first at %2), each older than an "
                           "earlier record of its file, which Prometheus refuses as out of order\n",
                           "%1 is a number; %2 a time stamp"),
                    {vlm_number_arg(plan.out_of_order.count), vlm_bytes_arg(time.c_str())}),
            stderr);
    }
    // Records the engine refused again, though an earlier run may have sent them, are counted as
    // held rather than refused. They therefore get a notice, which --quiet hides, instead of a
    // warning.
    if (result.held_before > 0 && !request.quiet)
        say(vlm_msg(VLM_TR("Dump",
                           "Notice: %1 records were sent before and are held by Prometheus already (it refused them "
                           "again as older than the last samples of their series)\n",
                           "%1 is a number"),
                    {vlm_number_arg(result.held_before)}),
            stderr);
    // Each entry of result.refused yields two lines. The first is a warning with its count,
    // earliest time and reason. The second is a notice quoting the engine's own words together
    // with the remedy.
    for (const auto &kind : result.refused) {
        const std::string time = dump_iso_time_text(kind.second.first);
        say(vlm_msg(VLM_TR("Dump",
                           "Warning: %1 records of %2 not shipped, the earliest at %3: %4 refused them for good as "
                           "%5; the cursor moved past them\n",
                           "%1 is a number; %2 a store's name; %3 a time stamp; %4 is Prometheus or InfluxDB; %5 "
                           "says why"),
                    {vlm_number_arg(kind.second.records), vlm_bytes_arg(files.label.c_str()),
                     vlm_bytes_arg(time.c_str()), vlm_bytes_arg(engine_name(request.engine)),
                     vlm_text_arg(refusal_reason(kind.first))}),
            stderr);
        // The engine's words are passed as raw bytes and stay untranslated, while the remedy is a
        // translated text.
        say(vlm_msg(VLM_TR("Dump", "Notice: %1 answered '%2'. %3\n",
                           "%1 is Prometheus or InfluxDB; %2 its own words (not translated); %3 what the user can "
                           "do"),
                    {vlm_bytes_arg(engine_name(request.engine)), vlm_bytes_arg(kind.second.words.c_str()),
                     vlm_text_arg(refusal_remedy(kind.first))}),
            stderr);
    }
    // before_since counts new records older than --since that were skipped. Because the cursor
    // still moves past them, they will not be offered again.
    if (plan.before_since > 0 && !request.quiet)
        say(vlm_msg(VLM_TR("Dump",
                           "Notice: %1 records of %2 before --since not shipped; the cursor moved past them\n",
                           "%1 is a number; %2 a store's name; do not translate --since"),
                    {vlm_number_arg(plan.before_since), vlm_bytes_arg(files.label.c_str())}),
            stderr);
}

}  // namespace

// The dropped-cursor notice is not gated by --quiet, and it comes before any plan failure. A plan
// can drop its cursor and still go on to fail.
void dump_ship_say_plan(const dump_ship_request &request, const std::string &url, const store_file_names &files,
                        const dump_ship_plan &plan, dump_status status)
{
    if (plan.dropped.source != nullptr)
        say(vlm_msg(VLM_TR("Dump", "Notice: the cursor %1 is not followed: %2; shipping to %3 starts over from the first record\n",
                           "%1 is a file name; %2 says why; %3 a URL"),
                    {vlm_bytes_arg(plan.cursor_name.c_str()), vlm_text_arg(plan.dropped), vlm_bytes_arg(url.c_str())}),
            stderr);
    say_plan_failure(request, files, plan);
    // The nothing-new line goes to stdout like the shipped summary, since it is an outcome rather
    // than an error.
    if (status == DUMP_NOTHING_NEW && !request.quiet)
        say(vlm_msg(VLM_TR("Dump", "Nothing new to ship from %1 to %2\n", "%1 is a store's name; %2 a URL"),
                    {vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(url.c_str())}),
            stdout);
    // The --since notice is given only when the plan succeeded, because a failed plan has no run
    // for --since to shape.
    if (status == DUMP_OK && plan.since_ignored && !request.quiet)
        say(vlm_msg(VLM_TR("Dump",
                           "Notice: --since plays no part for %1: its cursor %2 goes on from the records it "
                           "shipped\n",
                           "%1 is a store's name; %2 a file name; do not translate --since"),
                    {vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(plan.cursor_name.c_str())}),
            stderr);
}

// The verdict, the counts and the refusals all come from result. The plan supplies only the cursor
// name and the records left out before sending.
void dump_ship_say_result(const dump_ship_request &request, const std::string &url, const store_file_names &files,
                          const dump_ship_plan &plan, const dump_ship_result &result)
{
    // An encoding or cursor-write failure ends the report at once, with no left-out counts and no
    // summary. A stopped loop says why it stopped and then still reports what was left out or
    // refused before it stopped.
    switch (result.stop) {
    case DUMP_SHIP_CANNOT_ENCODE:
        say_cannot_encode(files, request.engine);
        return;
    case DUMP_SHIP_CURSOR_UNWRITTEN:
        say(vlm_msg(VLM_TR("Dump", "Error: cannot write the cursor %1: %2\n",
                           "%1 is a file name; %2 the system's reason"),
                    {vlm_bytes_arg(plan.cursor_name.c_str()), vlm_errno_arg(result.cursor_errno)}),
            stderr);
        return;
    case DUMP_SHIP_STOPPED: {
        // The verdict's message is converted to local 8-bit bytes so it can be passed as a plain
        // byte argument. why must outlive the say call.
        const QByteArray why = vlm_local_bytes(vlm_message_text(dump_send_verdict_message(result.stop_verdict)));
        say(vlm_msg(VLM_TR("Dump", "Error: %1; %2 records shipped in this run, the rest is left for the next one\n",
                           "%1 says what the engine answered; %2 a number"),
                    {vlm_bytes_arg(why.constData()), vlm_number_arg(result.records_sent)}),
            stderr);
        break;
    }
    case DUMP_SHIP_SENT:
        break;
    }
    // This point is reached only for DUMP_SHIP_STOPPED and DUMP_SHIP_SENT.
    say_left_out(request, files, plan, result);
    // The summary depends on result.status alone. A run that shipped but had some records refused
    // for good still gets it.
    if ((result.status == DUMP_OK || result.status == DUMP_SHIPPED_SOME_REFUSED) && !request.quiet)
        say(vlm_msg(VLM_TR("Dump", "Shipped %1 records (%2 points) of %3 to %4 in %5 requests\n",
                           "%1, %2 and %5 are numbers; %3 a store's name; %4 a URL"),
                    {vlm_number_arg(result.records_sent), vlm_number_arg(result.points_sent),
                     vlm_bytes_arg(files.label.c_str()), vlm_bytes_arg(url.c_str()), vlm_number_arg(result.requests)}),
            stdout);
}
