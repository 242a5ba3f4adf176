// The --ship request a command line makes: each option it needs carried
// over byte for byte, and the defaults of the options when they are absent
// (but --to, which --ship needs).
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "dump/cli/dump_options.h"
#include "dump/cli/parse_options.h"
#include "dump/cli/ship_request_of.h"

namespace {

// The options of the arguments after the program's name, which must parse.
dump_options parsed(std::vector<const char *> args)
{
    std::vector<char *> argv{const_cast<char *>("vlm_dump")};
    for (const char *arg : args)
        argv.push_back(const_cast<char *>(arg));
    dump_options options;
    QString error;
    EXPECT_TRUE(dump_parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error))
        << error.toStdString();
    return options;
}

std::string text(const char *value)
{
    return value != nullptr ? value : "(null)";
}

TEST(ShipRequest, EveryOptionOfShippingIsCarriedOver)
{
    const dump_options options =
        parsed({"-metric=m", "-user=u", "--ship=http://127.0.0.1:8086/write?db=d", "--to=influxdb",
                "--state=/s t", "--batch=7", "--timeout=9", "--since=2026-01-02", "--quiet"});
    const dump_ship_request request = dump_ship_request_of(options);
    EXPECT_EQ(text(request.url), "http://127.0.0.1:8086/write?db=d");
    EXPECT_EQ(request.engine, DUMP_ENGINE_INFLUXDB);
    EXPECT_EQ(text(request.metric), "m");
    EXPECT_EQ(text(request.user), "u");
    EXPECT_EQ(text(request.state_dir), "/s t");
    EXPECT_EQ(request.batch_points, 7u);
    EXPECT_EQ(request.timeout_seconds, 9u);
    EXPECT_TRUE(request.has_since);
    EXPECT_EQ(request.since, 1767312000);  // 2026-01-02T00:00:00Z
    EXPECT_TRUE(request.quiet);
}

TEST(ShipRequest, AbsentOptionsGiveTheDefaults)
{
    const dump_ship_request request = dump_ship_request_of(parsed({"--ship=http://127.0.0.1:9090/api/v1/write", "--to=prometheus"}));
    EXPECT_EQ(text(request.url), "http://127.0.0.1:9090/api/v1/write");
    EXPECT_EQ(request.engine, DUMP_ENGINE_PROMETHEUS);
    EXPECT_EQ(request.metric, nullptr);
    EXPECT_EQ(request.user, nullptr);
    EXPECT_EQ(request.state_dir, nullptr);
    EXPECT_EQ(request.batch_points, 0u);
    EXPECT_EQ(request.timeout_seconds, 30u);
    EXPECT_FALSE(request.has_since);
    EXPECT_FALSE(request.quiet);
}

}  // namespace
