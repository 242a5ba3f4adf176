// The status of a --ship run over every store, from the stores' statuses:
// a store that could not be read wins over a refusal, a refusal over the
// engine gone, and any of them over records shipped or nothing new.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump/ship/ship_every_store.h"

namespace {

TEST(ShipEveryStore, TheCombinedStatusTakesTheWorstOutcomeInItsOrder)
{
    struct status_case {
        std::vector<dump_status> stores;
        dump_status combined;
    };
    const status_case cases[] = {
        {{}, DUMP_NOTHING_NEW},
        {{DUMP_NOTHING_NEW, DUMP_NOTHING_NEW}, DUMP_NOTHING_NEW},
        {{DUMP_NOTHING_NEW, DUMP_OK, DUMP_NOTHING_NEW}, DUMP_OK},
        {{DUMP_OK, DUMP_ENGINE_UNREACHABLE}, DUMP_ENGINE_UNREACHABLE},
        {{DUMP_ENGINE_REFUSED, DUMP_OK, DUMP_ENGINE_UNREACHABLE}, DUMP_ENGINE_REFUSED},
        {{DUMP_OK, DUMP_ENGINE_REFUSED, DUMP_OK}, DUMP_ENGINE_REFUSED},
        {{DUMP_OK, DUMP_FAILURE, DUMP_NOTHING_NEW}, DUMP_FAILURE},
        {{DUMP_ENGINE_UNREACHABLE, DUMP_ENGINE_REFUSED, DUMP_FAILURE}, DUMP_FAILURE},
        {{DUMP_FAILURE, DUMP_USAGE}, DUMP_USAGE},
    };
    for (const status_case &c : cases) {
        std::string line;
        for (const dump_status s : c.stores)
            line += std::to_string(s) + " ";
        EXPECT_EQ(dump_ship_combined_status(c.stores.data(), c.stores.size()), c.combined) << line;
    }
}

}  // namespace
