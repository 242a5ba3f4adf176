// The name of a store's file in a textfile directory: "vlm_", the family
// (the metric as the OpenMetrics text names it), '_', the user with every
// byte outside [a-zA-Z0-9_-] written '_', ".prom"; always a plain name of
// the directory, never a hidden one, never one with a '/'.
#include <gtest/gtest.h>

#include <string>

#include "dump/export/metric_export.h"
#include "dump/export/textfile_output.h"

namespace {

TEST(TextfileName, IsAPlainFileNameOfMetricAndUser)
{
    struct name_case {
        std::string metric, user, name;
    };
    const name_case cases[] = {
        {"build_time", "ci", "vlm_build_time_ci.prom"},
        {"build-time.v2", "ci.bot", "vlm_build_time_v2_ci_bot.prom"},
        {"9lives", "jenkins-01", "vlm__9lives_jenkins-01.prom"},
        {"../../etc/passwd", "../x", "vlm_______etc_passwd____x.prom"},
        {"a/b c:d", "d\xc3\xa9j\xc3\xa0", "vlm_a_b_c:d_d__j__.prom"},
        {"m", "", "vlm_m_.prom"},
        {"", "u\n", "vlm___u_.prom"},
    };
    for (const name_case &c : cases) {
        const std::string name = dump_textfile_name(dump_openmetrics_metric_name(c.metric), c.user);
        EXPECT_EQ(name, c.name) << c.metric;
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
}

// The file's path in its directory, as written and as a message names it:
// one slash between them, whatever the directory ends in.
TEST(TextfileName, PathJoinsTheDirectoryWithOneSlash)
{
    const std::string name = "vlm_m_u.prom";
    EXPECT_EQ(dump_textfile_path("/var/lib/node", name), "/var/lib/node/vlm_m_u.prom");
    EXPECT_EQ(dump_textfile_path("/var/lib/node/", name), "/var/lib/node/vlm_m_u.prom");
    EXPECT_EQ(dump_textfile_path("relative dir", name), "relative dir/vlm_m_u.prom");
    EXPECT_EQ(dump_textfile_path("/", name), "/vlm_m_u.prom");
    EXPECT_EQ(dump_textfile_path("", name), "vlm_m_u.prom");
}

}  // namespace
