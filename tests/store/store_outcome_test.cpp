// The kind of failure the store notes beside its message (store_outcome.h):
// a reader whose caller takes a missing or odd file for none at all notes
// nothing, so that a later failure of the same call keeps its own kind;
// a failure the store reports notes its kind with the report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/process.h"
#include "report/printer_seam.h"
#include "store/index_entries.h"
#include "store/names_catalogue.h"
#include "store/record_reader.h"
#include "store/store_check.h"
#include "store/store_outcome.h"

namespace {

int reports = 0;

void count_report(const vlm_message &) { ++reports; }
void ignore_print(const vlm_message &) {}

const vlm_printer counting_printer = {count_report, ignore_print};

class StoreOutcome : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = make_temp_dir("vlm outcome ");
        saved_ = vlm_current_printer();
        vlm_set_printer(&counting_printer);
        reports = 0;
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
        ASSERT_TRUE(write_file(path("empty.idx"), ""));
    }
    void TearDown() override
    {
        vlm_set_printer(saved_);
        remove_tree(dir_);
    }
    std::string path(const char *name) const { return dir_ + "/" + name; }
    static bool write_file(const std::string &name, const std::string &bytes)
    {
        FILE *f = fopen(name.c_str(), "wb");
        return f != nullptr && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && fclose(f) == 0;
    }

    std::string dir_;
    const vlm_printer *saved_ = nullptr;
};

// Each step is one call of the store on a file; a case runs its steps after
// one clear, as one call of the C library does.
typedef std::function<void(const std::string &file)> store_step;

const store_step read_names = [](const std::string &file) {
    vlm_names names;
    EXPECT_EQ(vlm_names_read_catalogue(&names, file.c_str()), VLM_NAMES_READ_FAILED);
    vlm_names_free(&names);
};
const store_step walk_index = [](const std::string &file) {
    EXPECT_EQ(vlm_for_each_index_entry_of(file.c_str(), 0, [](const vlm_index_entry &) {}), 1);
};
const store_step open_records = [](const std::string &file) {
    vlm_record_file records;
    EXPECT_EQ(vlm_open_records(file.c_str(), 1, false, &records), 1);
};

TEST_F(StoreOutcome, ToleratedReadsNoteNothingAndReportedFailuresNoteTheirKind)
{
    struct step_on {
        const store_step *step;
        const char *file;
    };
    struct outcome_case {
        const char *what;
        std::vector<step_on> steps;
        vlm_outcome outcome;  // vlm_failure_outcome() after the steps
        int reports;
    } const cases[] = {
        {"names catalogue a FIFO: the reader's caller leaves the names out", {{&read_names, "fifo"}},
         VLM_OUTCOME_STORE_ERROR, 0},
        {"index a FIFO: the walk's caller reports or goes without", {{&walk_index, "fifo"}},
         VLM_OUTCOME_STORE_ERROR, 0},
        {"records a FIFO, reported", {{&open_records, "fifo"}}, VLM_OUTCOME_NOT_REGULAR, 1},
        {"records missing, reported", {{&open_records, "missing"}}, VLM_OUTCOME_NOT_FOUND, 1},
        {"a tolerated FIFO, then records missing: the failure's own kind",
         {{&read_names, "fifo"}, {&walk_index, "fifo"}, {&open_records, "missing"}}, VLM_OUTCOME_NOT_FOUND, 1},
        {"the first kind reported stays", {{&open_records, "missing"}, {&open_records, "fifo"}},
         VLM_OUTCOME_NOT_FOUND, 2},
    };
    for (const outcome_case &c : cases) {
        SCOPED_TRACE(c.what);
        vlm_clear_outcome();
        reports = 0;
        for (const step_on &s : c.steps)
            (*s.step)(path(s.file));
        EXPECT_EQ(vlm_failure_outcome(), c.outcome);
        EXPECT_EQ(reports, c.reports);
    }
}

// The checker reports a database it cannot open (its message names no
// reason) and notes why.
TEST_F(StoreOutcome, CheckerNotesADatabaseThatIsNoRegularFile)
{
    vlm_clear_outcome();
    EXPECT_LT(vlm_check_store(path("fifo").c_str(), path("empty.idx").c_str(), 1,
                              [](void *, const vlm_violation *) {}, nullptr),
              0);
    EXPECT_EQ(vlm_failure_outcome(), VLM_OUTCOME_NOT_REGULAR);
    EXPECT_GE(reports, 1);
}

}  // namespace
