// What a --ship run of one store says, from what its plan and send loop
// found: which messages, on which stream, in which order, and which ones a
// failure or --quiet leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "dump/ship/ship_report.h"
#include "tests/support/process.h"

namespace {

// The destination named in the shipped line and in the nothing-new line, which are compared whole.
const std::string url = "http://127.0.0.1:9/api/v1/write";

// The paths point nowhere; the messages checked below use only the label m.u.1.
store_file_names store_files()
{
    store_file_names files;
    files.label = "m.u.1";
    files.db_name = "/nowhere/m.u.1.vlm";
    files.count = 1;
    return files;
}

// A plan that left records out, and a loop that met refusals and held
// records, as the run saw them.
dump_ship_plan eventful_plan()
{
    dump_ship_plan plan;
    // The name that the cursor error line quotes.
    plan.cursor_name = "/nowhere/.vlm-ship/m.u.1.prometheus-0000000000000001.cursor";
    // Two records left out as out of order give the line "Warning: records not shipped to
    // Prometheus: 2"; their seconds are not checked.
    plan.out_of_order.add(1781200000);
    plan.out_of_order.add(1781200100);
    // Four records before --since give the last notice, "Notice: 4 records of m.u.1 before --since
    // not shipped".
    plan.before_since = 4;
    return plan;
}

dump_ship_result eventful_result()
{
    dump_ship_result result;
    // Three requests carrying five records and five points make the line "Shipped 5 records (5
    // points) of m.u.1 to ... in 3 requests".
    result.requests = 3;
    result.records_sent = 5;
    result.points_sent = 5;
    // Two records that were held before give the "Notice: 2 record" line.
    result.held_before = 2;
    // Seven records refused as too old give a warning with their count, and a notice that quotes
    // the engine's words.
    dump_ship_refused &refused = result.refused[DUMP_REFUSED_TOO_OLD];
    refused.records = 7;
    refused.first = 1781199000;
    refused.words = "too old sample";
    result.status = DUMP_SHIPPED_SOME_REFUSED;
    return result;
}

// The lines of text, each cut to its first words (as many bytes as
// prefix_length).
std::vector<std::string> line_heads(const std::string &text, size_t prefix_length)
{
    std::vector<std::string> heads;
    // from moves past each line break. Text after the last break is not a line and fails the check
    // below, while empty text gives no heads and passes.
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        heads.push_back(text.substr(from, std::min(prefix_length, end - from)));
    EXPECT_EQ(from, text.size()) << "a message without its line break";
    return heads;
}

process_result say_result(const dump_ship_request &request, const dump_ship_plan &plan,
                          const dump_ship_result &result)
{
    // The report runs in a child so that its stdout and stderr come back apart; the flush makes
    // the buffered lines reach them before the child ends.
    return run_in_child([&] {
        dump_ship_say_result(request, url, store_files(), plan, result);
        fflush(nullptr);
    });
}

TEST(ShipReport, AResultSaysItsStopThenWhatWasLeftOutThenWhatWasShipped)
{
    struct report_case {
        const char *what;
        dump_ship_stop stop;
        dump_status status;
        bool quiet;
        std::vector<std::string> err;  // the first 16 bytes of each line
        std::vector<std::string> out;
    };
    // The full order on stderr is: the out-of-order warning, the held notice, the refusal warning,
    // the engine's answer, then before --since. --quiet drops the notices except the engine's
    // answer, and drops the shipped line too.
    const report_case cases[] = {
        {"shipped, some refused", DUMP_SHIP_SENT, DUMP_SHIPPED_SOME_REFUSED, false,
         {"Warning: records", "Notice: 2 record", "Warning: 7 recor", "Notice: Promethe", "Notice: 4 record"},
         {"Shipped 5 record"}},
        {"--quiet keeps the warnings alone", DUMP_SHIP_SENT, DUMP_SHIPPED_SOME_REFUSED, true,
         {"Warning: records", "Warning: 7 recor", "Notice: Promethe"}, {}},
        {"the engine stopped the run", DUMP_SHIP_STOPPED, DUMP_ENGINE_UNREACHABLE, false,
         {"Error: ", "Warning: records", "Notice: 2 record", "Warning: 7 recor", "Notice: Promethe",
          "Notice: 4 record"},
         {}},
        {"a failure says itself alone", DUMP_SHIP_CURSOR_UNWRITTEN, DUMP_FAILURE, false,
         {"Error: cannot wr"}, {}},
        {"an encoding failure too", DUMP_SHIP_CANNOT_ENCODE, DUMP_FAILURE, false, {"Error: the recor"}, {}},
    };
    for (const report_case &c : cases) {
        dump_ship_request request;
        request.quiet = c.quiet;
        dump_ship_result result = eventful_result();
        result.stop = c.stop;
        result.status = c.status;
        // Every case carries the same cursor errno and stop verdict, so the lines differ only by
        // stop, status and --quiet.
        result.cursor_errno = ENOSPC;
        result.stop_verdict.outcome = DUMP_SEND_UNREACHABLE;
        result.stop_verdict.failure = DUMP_FAILED_CONNECT;
        result.stop_verdict.url = url;
        const process_result r = say_result(request, eventful_plan(), result);
        ASSERT_EQ(r.exit_status, 0) << c.what;
        std::vector<std::string> err = line_heads(r.err, 16);
        // The stop's head is the engine's words: only its start is fixed.
        if (c.stop == DUMP_SHIP_STOPPED && !err.empty())
            err[0] = err[0].substr(0, 7);
        EXPECT_EQ(err, c.err) << c.what << "\n" << r.err;
        EXPECT_EQ(line_heads(r.out, 16), c.out) << c.what << "\n" << r.out;
    }
}

TEST(ShipReport, AResultNamesItsCountsTheStoreTheEngineAndTheCursor)
{
    dump_ship_request request;
    dump_ship_result result = eventful_result();
    // Without --quiet every line of the eventful plan and result is said; the checks look for the
    // start of each line.
    process_result r = say_result(request, eventful_plan(), result);
    EXPECT_EQ(r.out, "Shipped 5 records (5 points) of m.u.1 to " + url + " in 3 requests\n");
    EXPECT_NE(r.err.find("Warning: records not shipped to Prometheus: 2 (the first at "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Warning: 7 records of m.u.1 not shipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Notice: Prometheus answered 'too old sample'. To keep them"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Notice: 4 records of m.u.1 before --since not shipped"), std::string::npos) << r.err;

    result.stop = DUMP_SHIP_CURSOR_UNWRITTEN;
    result.status = DUMP_FAILURE;
    result.cursor_errno = ENOSPC;
    r = say_result(request, eventful_plan(), result);
    // The text after ": " is the C library's wording for ENOSPC, so only the head is compared.
    const std::string head = "Error: cannot write the cursor " + eventful_plan().cursor_name + ": ";
    EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
    // A failed cursor write puts nothing on stdout, even though records were sent.
    EXPECT_EQ(r.out, "");
}

TEST(ShipReport, APlanSaysTheCursorItDroppedBeforeWhatStoppedIt)
{
    struct plan_case {
        const char *what;
        dump_status status;
        dump_ship_plan_failure failure;
        bool quiet;
        std::vector<std::string> err;  // the first 16 bytes of each line
        std::string out;
    };
    // The nothing-new line goes to stdout, and --quiet drops it.
    const std::string nothing_new = "Nothing new to ship from m.u.1 to " + url + "\n";
    const plan_case cases[] = {
        {"a read failure after the cursor", DUMP_FAILURE, DUMP_SHIP_PLAN_CANNOT_READ, false,
         {"Notice: the curs", "Error: cannot re"}, ""},
        {"--since ignored", DUMP_OK, DUMP_SHIP_PLAN_OK, false, {"Notice: the curs", "Notice: --since "}, ""},
        {"--quiet", DUMP_OK, DUMP_SHIP_PLAN_OK, true, {"Notice: the curs"}, ""},
        {"nothing new", DUMP_NOTHING_NEW, DUMP_SHIP_PLAN_OK, false, {"Notice: the curs"}, nothing_new},
        {"nothing new, --quiet", DUMP_NOTHING_NEW, DUMP_SHIP_PLAN_OK, true, {"Notice: the curs"}, ""},
    };
    for (const plan_case &c : cases) {
        dump_ship_request request;
        request.quiet = c.quiet;
        dump_ship_plan plan = eventful_plan();
        // The notice of a dropped cursor comes first in every case, even with --quiet and even
        // before a read failure.
        plan.dropped = VLM_TR("Dump", "it is damaged", "why a --ship cursor is not followed");
        // The --since notice follows it only without --quiet and without a failure.
        plan.since_ignored = true;
        plan.failure = c.failure;
        plan.failure_name = "/nowhere/m.u.1.vlm";
        // EIO and this path feed the error line of the read failure.
        plan.failure_errno = EIO;
        const process_result r = run_in_child([&] {
            dump_ship_say_plan(request, url, store_files(), plan, c.status);
            fflush(nullptr);
        });
        EXPECT_EQ(line_heads(r.err, 16), c.err) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

}  // namespace
