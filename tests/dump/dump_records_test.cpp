// vlm_dump's record listings: each format's exact output, --latest, --file,
// the time filters and --last, on stores written by vlm_add and built byte
// by byte.
#include "tests/dump/vlm_dump_fixture.h"

namespace {

using Records = VlmDumpTest;

TEST_F(Records, AbcAndAbcdFourMeasuresInEachFormat)
{
    // The four records' times. Their totals trace 5, 5 + 3 = 8, 8 - 5 + 7 = 10 and 10 - 7 + 1 = 4,
    // since each abc record replaces abc's previous value in the total.
    const std::vector<int32_t> t = add_abc5_abcd3_abc7_abc1();
    ASSERT_EQ(t.size(), 4u);

    // vlm_add named both keys in the store's catalogue: the table shows the
    // names in a file column as wide as a key, CSV and JSON the name beside
    // the key.
    const std::string table =
        "time                  file             value1       total1\n" +
        iso(t[0]) + "  abc                   5            5\n" +
        iso(t[1]) + "  abcd                  3            8\n" +
        iso(t[2]) + "  abc                   7           10\n" +
        iso(t[3]) + "  abc                   1            4\n";
    // CSV shows the hex key beside the name, one line per record in store order.
    const std::string csv = "time,key,name,value1,total1\n" +
                            iso(t[0]) + "," + key_abc + ",abc,5,5\n" +
                            iso(t[1]) + "," + key_abcd + ",abcd,3,8\n" +
                            iso(t[2]) + "," + key_abc + ",abc,7,10\n" +
                            iso(t[3]) + "," + key_abc + ",abc,1,4\n";
    // One object per record, with a comma after each but the last and values and totals as
    // one-element arrays.
    const std::string json =
        "[\n"
        "{\"time\":\"" + iso(t[0]) + "\",\"key\":\"" + key_abc + "\",\"name\":\"abc\",\"values\":[5],\"totals\":[5]},\n"
        "{\"time\":\"" + iso(t[1]) + "\",\"key\":\"" + key_abcd + "\",\"name\":\"abcd\",\"values\":[3],\"totals\":[8]},\n"
        "{\"time\":\"" + iso(t[2]) + "\",\"key\":\"" + key_abc + "\",\"name\":\"abc\",\"values\":[7],\"totals\":[10]},\n"
        "{\"time\":\"" + iso(t[3]) + "\",\"key\":\"" + key_abc + "\",\"name\":\"abc\",\"values\":[1],\"totals\":[4]}\n"
        "]\n";

    struct format_case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::string db = store_file("m", 1, ".vlm"), index = store_file("m", 1, ".idx");
    // Options take one or two dashes alike, -user and -count leave the output unchanged, and the
    // store can be named by either of its files instead of -metric.
    const format_case cases[] = {
        {{"-metric=m"}, table},
        {{"--metric=m", "-user=tester", "-count=1"}, table},
        {{"-metric=m", "--csv"}, csv},
        {{"-csv", "-metric=m"}, csv},
        {{"-metric=m", "--json"}, json},
        {{db, "--csv"}, csv},     // a store named by its database file
        {{index, "--json"}, json},  // or by its index file
    };
    for (const format_case &c : cases) {
        const process_result r = dump(c.args);
        EXPECT_EQ(r.exit_status, 0) << c.args[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

TEST_F(Records, LatestAndFileSelectKeys)
{
    const std::vector<int32_t> t = add_abc5_abcd3_abc7_abc1();
    ASSERT_EQ(t.size(), 4u);
    const std::string header = "time,key,name,value1,total1\n";
    const std::string rec[4] = {iso(t[0]) + "," + key_abc + ",abc,5,5\n", iso(t[1]) + "," + key_abcd + ",abcd,3,8\n",
                                iso(t[2]) + "," + key_abc + ",abc,7,10\n", iso(t[3]) + "," + key_abc + ",abc,1,4\n"};
    struct selection_case {
        std::vector<std::string> args;
        std::string out;
    };
    // --file matches a name whole, so abc selects three records and not abcd's. --last=N keeps the
    // last N after selection: 0 leaves the header alone, and more than exist keeps all of them.
    const selection_case cases[] = {
        // One line per index entry, in the order the keys entered the store.
        {{"--latest"}, header + rec[3] + rec[1]},
        {{"--latest", "--file=abcd"}, header + rec[1]},
        {{"--file=abc"}, header + rec[0] + rec[2] + rec[3]},
        {{"-file=abcd"}, header + rec[1]},
        {{"--file=abc", "--last=2"}, header + rec[2] + rec[3]},
        {{"--last=1"}, header + rec[3]},
        {{"--last=0"}, header},
        {{"--last=99"}, header + rec[0] + rec[1] + rec[2] + rec[3]},
    };
    for (const selection_case &c : cases) {
        std::vector<std::string> args = c.args;
        // -metric and --csv go first, so each case lists only its own options.
        args.insert(args.begin(), {"-metric=m", "--csv"});
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0) << c.args[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    }
}

TEST_F(Records, TimeFiltersAndLast)
{
    // 2026-12-11T23:59:59Z, then midnight, 13:34:19, 23:59:59 of the 12th,
    // then midnight of the 13th.
    const int64_t day = 1797033600;  // 2026-12-12T00:00:00Z
    // Checks the fixture's iso against the constant before the cases rely on it.
    ASSERT_EQ(iso(day), "2026-12-12T00:00:00Z");
    // 48859 seconds after midnight is 13:34:19, 86399 is the day's last second, and 86400 is the
    // next midnight.
    const int64_t times[5] = {day - 1, day, day + 48859, day + 86399, day + 86400};
    write_store("f", {{{times[0], 0, 1}}, {{times[1], 0, 2}}, {{times[2], 0, 3}}, {{times[3], 0, 4}},
                      {{times[4], 0, 5}}});

    struct filter_case {
        std::vector<std::string> args;
        std::vector<int> values;  // of the records listed
    };
    // Bounds are inclusive at both ends. A time with no zone is read as UTC, and one without
    // seconds as :00, so 13:34 leaves out 13:34:19. An offset such as +01:00 is subtracted to
    // reach UTC. @ takes seconds since the epoch, where 1797082459 is day + 48859. --last applies
    // after the filters: three records fall before 23:59:58, and the last two of them are listed.
    const filter_case cases[] = {
        {{}, {1, 2, 3, 4, 5}},
        {{"--since=2026-12-12"}, {2, 3, 4, 5}},
        {{"--until=2026-12-12"}, {1, 2, 3, 4}},  // a date alone reaches to its end
        {{"--since=2026-12-12", "--until=2026-12-12"}, {2, 3, 4}},
        {{"--since=2026-12-12T13:34:19Z"}, {3, 4, 5}},
        {{"--since=2026-12-12T13:34:20"}, {4, 5}},
        {{"--until=2026-12-12T13:34"}, {1, 2}},
        {{"--until=2026-12-12 13:34:19"}, {1, 2, 3}},
        {{"--since=@1797033600", "--until=@1797082459"}, {2, 3}},
        {{"--since=2026-12-12T14:34:19+01:00"}, {3, 4, 5}},
        {{"--until=2026-12-12T08:34:19-0500"}, {1, 2, 3}},
        {{"-since", "2026-12-12T13:34:20Z", "-until", "2026-12-13T01:00+01"}, {4, 5}},
        {{"--since=2026-12-12T13:34:20Z", "--until=2026-12-12T23:59:58Z"}, {}},
        {{"--until=2026-12-12T23:59:58Z", "--last=2"}, {2, 3}},
        {{"--since=2026-12-12", "--last=3"}, {3, 4, 5}},
        {{"--last=2"}, {4, 5}},
        {{"--since=@0"}, {1, 2, 3, 4, 5}},
    };
    for (const filter_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-metric=f", "--csv"});
        const process_result r = dump(args);
        std::string expected = "time,key,name,value1,total1\n";
        for (int v : c.values)  // key 0 alone: each total is the latest value
            expected += iso(times[v - 1]) + ",0x00000000,," + std::to_string(v) + "," + std::to_string(v) + "\n";
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST_F(Records, TimesRelativeToTheClock)
{
    // Stamps hours away from every bound below, so that the second or two
    // between here and vlm_dump's reading of the clock does not matter.
    const int64_t now = time(nullptr);
    const int64_t times[5] = {now - 10 * 86400, now - 3 * 86400, now - 2 * 3600, now - 600, now + 3 * 3600};
    write_store("f", {{{times[0], 0, 1}}, {{times[1], 0, 2}}, {{times[2], 0, 3}}, {{times[3], 0, 4}},
                      {{times[4], 0, 5}}});
    struct relative_case {
        std::vector<std::string> args;
        std::vector<int> values;
    };
    // A leading - or now- counts back from the clock, and now+ or + counts forward; a bare
    // duration such as 1h means that long ago. 1d12h is 36 hours, so it keeps the record from two
    // hours ago onward, 2w reaches all five, and --until=now drops the one three hours ahead.
    const relative_case cases[] = {
        {{"--since=now-7d"}, {2, 3, 4, 5}},
        {{"--since=-36h"}, {3, 4, 5}},
        {{"--since", "now-1d12h"}, {3, 4, 5}},
        {{"-since", "-36h"}, {3, 4, 5}},  // a value after a blank may begin with a dash
        {{"--since=1h"}, {4, 5}},  // a duration alone: that long ago
        {{"--since=2w"}, {1, 2, 3, 4, 5}},
        {{"--until=now"}, {1, 2, 3, 4}},
        {{"--since=now+1h"}, {5}},
        {{"--since=now-4d", "-until=-1d"}, {2}},
        {{"--since=now-5min", "--until=+5min"}, {}},
    };
    for (const relative_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-metric=f", "--csv"});
        const process_result r = dump(args);
        std::string expected = "time,key,name,value1,total1\n";
        for (int v : c.values)
            expected += iso(times[v - 1]) + ",0x00000000,," + std::to_string(v) + "," + std::to_string(v) + "\n";
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected) << c.args[0];
    }
}

TEST_F(Records, LocalTimesAcrossChangesOfOffset)
{
    // Paris springs forward at 01:00 UTC on 2026-03-29 and falls back at
    // 01:00 UTC on 2026-10-25: the last second before each change, and the
    // change itself.
    const int64_t times[4] = {1774745999, 1774746000, 1792889999, 1792890000};
    // When the offset falls back, the local hour from 02:00 happens twice, so the fourth local
    // time reads earlier than the third and only the offset tells them apart.
    const char *const local[4] = {"2026-03-29T01:59:59+01:00", "2026-03-29T03:00:00+02:00",
                                  "2026-10-25T02:59:59+02:00", "2026-10-25T02:00:00+01:00"};
    write_store("f", {{{times[0], 1, 1}}, {{times[1], 1, 2}}, {{times[2], 1, 3}}, {{times[3], 1, 4}}});
    // TZ reaches vlm_dump through the fixture's env, and only --local uses it.
    env["TZ"] = "Europe/Paris";

    // The time column widens to fit the offset. Key 1 has no name, so the table shows the key, CSV
    // an empty name and JSON null.
    std::string table = "time                       key              value1       total1\n";
    std::string csv = "time,key,name,value1,total1\n", json = "[";
    for (int i = 0; i < 4; ++i) {
        const std::string v = std::to_string(i + 1);
        // Value and total are each right-aligned in 11 characters after two spaces, so value 1
        // takes 10 spaces and then 1.
        table += std::string(local[i]) + "  0x00000001  " + std::string(11 - v.size(), ' ') + v + "  " +
                 std::string(11 - v.size(), ' ') + v + "\n";
        csv += std::string(local[i]) + ",0x00000001,," + v + "," + v + "\n";
        // A line feed before the first object, and a comma and line feed before each of the rest,
        // give the JSON layout.
        json += std::string(i == 0 ? "\n" : ",\n") + "{\"time\":\"" + local[i] +
                "\",\"key\":\"0x00000001\",\"name\":null,\"values\":[" + v + "],\"totals\":[" + v + "]}";
    }
    json += "\n]\n";
    struct local_case {
        std::vector<std::string> args;
        std::string out;
    };
    // --latest gives key 1's one index entry, which is its last record; bounds given with offsets
    // still select by instant, inclusive at both ends.
    const local_case cases[] = {
        {{"--local"}, table},
        {{"--local", "--csv"}, csv},
        {{"-local", "--json"}, json},
        {{"--local", "--csv", "--latest"}, "time,key,name,value1,total1\n" + std::string(local[3]) + ",0x00000001,,4,4\n"},
        {{"--local", "--csv", "--since=2026-03-29T03:00:00+02:00", "--until=2026-10-25T02:59:59+02:00"},
         "time,key,name,value1,total1\n" + std::string(local[1]) + ",0x00000001,,2,2\n" + local[2] +
             ",0x00000001,,3,3\n"},
        // Without --local, times stay in UTC whatever TZ says.
        {{"--csv", "--last=1"}, "time,key,name,value1,total1\n" + iso(times[3]) + ",0x00000001,,4,4\n"},
    };
    for (const local_case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-metric=f");
        const process_result r = dump(args);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args.back();
    }

    // The store listing's first and last times.
    const process_result r = dump({"--list", "--csv", "--local"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find(std::string(",") + local[0] + "," + local[3] + ","), std::string::npos) << r.out;
}

TEST_F(Records, ReadingTakesNoLockAndLeavesAPartialRecordAside)
{
    const std::vector<int32_t> t = add_abc5_abcd3_abc7_abc1();
    ASSERT_EQ(t.size(), 4u);
    // A writer holds the store and is halfway through a record: the reader
    // neither waits nor shows the partial record.
    write_file_bytes(store_file("m", 1, ".lck"), "");
    // Appends the start of a record after the last complete one.
    write_file_bytes(store_file("m", 1, ".vlm"),
                     read_file_bytes(store_file("m", 1, ".vlm")) + le_words({t[3] + 1, 0}));
    // --last=1 still shows the last whole record, abc's 1 with total 4.
    const process_result r = dump({"-metric=m", "--csv", "--last=1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "time,key,name,value1,total1\n" + iso(t[3]) + "," + key_abc + ",abc,1,4\n");
    // vlm_dump leaves the lock file in place.
    EXPECT_TRUE(file_exists(store_file("m", 1, ".lck")));
}

TEST_F(Records, WideStoresAndWrappingTotals)
{
    // Three values, a total that wraps at 32 bits, and a count of 0.
    ASSERT_EQ(add({"-metric=w", "2147483647", "-2147483648", "0"}).exit_status, 0);
    // Key abc's first record: total1 is 2147483647 + 1, which wraps to -2147483648; total2 is
    // -2147483648 - 1, which wraps to 2147483647; total3 is 0 + 7.
    ASSERT_EQ(add({"-metric=w", "-file=abc", "1", "-1", "7"}).exit_status, 0);
    // No values at all gives a store of count 0.
    ASSERT_EQ(add({"-metric=z", "-file=abc"}).exit_status, 0);
    const std::string w = read_file_bytes(store_file("w", 3, ".vlm"));
    // Two records of 8 bytes plus 8 per value: 2 * (8 + 3 * 8) = 64.
    ASSERT_EQ(w.size(), 64u);

    // The expected times are read back from the written bytes. The first record's key 0 has no
    // name, so the file column shows the key itself.
    process_result r = dump({"-metric=w"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out,
              "time                  file             value1       total1       value2       total2       value3"
              "       total3\n" +
                  iso(word_at(w, 0)) +
                  "  0x00000000   2147483647   2147483647  -2147483648  -2147483648            0            0\n" +
                  iso(word_at(w, 8)) + "  abc       " +
                  "            1  -2147483648           -1   2147483647            7            7\n");
    r = dump({"-metric=w", "--json"});
    EXPECT_EQ(r.out, "[\n{\"time\":\"" + iso(word_at(w, 0)) +
                         "\",\"key\":\"0x00000000\",\"name\":null,\"values\":[2147483647,-2147483648,0],"
                         "\"totals\":[2147483647,-2147483648,0]},\n{\"time\":\"" +
                         iso(word_at(w, 8)) + "\",\"key\":\"" + key_abc +
                         "\",\"name\":\"abc\",\"values\":[1,-1,7],\"totals\":[-2147483648,2147483647,7]}\n]\n");

    const std::string z = read_file_bytes(store_file("z", 0, ".vlm"));
    // A store of no values holds 8 bytes per record: just time and key.
    ASSERT_EQ(z.size(), 8u);
    r = dump({"-metric=z"});
    // Without values the listings carry only the time and file columns in the table, and time, key
    // and name in CSV.
    EXPECT_EQ(r.out, "time                  file\n" + iso(word_at(z, 0)) + "  abc\n");
    r = dump({"-metric=z", "--csv"});
    EXPECT_EQ(r.out, "time,key,name\n" + iso(word_at(z, 0)) + "," + key_abc + ",abc\n");
}

TEST_F(Records, EmptyDatabaseGivesAnEmptyListing)
{
    // A zero-length database and index for a store of two values.
    write_file_bytes(store_file("e", 2, ".vlm"), "");
    write_file_bytes(store_file("e", 2, ".idx"), "");
    // CSV still prints a header with two value columns, matching the store's count of 2, while
    // JSON prints an empty array.
    const std::pair<const char *, const char *> cases[] = {
        {"--csv", "time,key,name,value1,total1,value2,total2\n"},
        {"--json", "[]\n"},
    };
    for (const auto &c : cases) {
        const process_result r = dump({"-metric=e", c.first});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, c.second);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
