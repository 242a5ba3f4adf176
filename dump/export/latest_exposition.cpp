#include "dump/export/latest_exposition.h"

#include <charconv>
#include <unordered_map>
#include <vector>

#include "dump/export/metric_export.h"
#include "dump/export/textfile_output.h"
#include "dump/read/key_names.h"
#include "dump/records/record_commands.h"
#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "report/key_text.h"
#include "store/store_format.h"

const char dump_latest_help_text[] = "The latest value of each file of a vlm_add store.";

namespace {

// The latest records as --latest hands them over: their keys in order and
// their values, count a key.
struct latest_values {
    int count = 0;
    bool begun = false;  // the store was read: dump_visit_latest began
    std::vector<uint32_t> keys;
    std::vector<int32_t> values;
};

void keep_latest(void *context, const int32_t *record)
{
    latest_values *latest = static_cast<latest_values *>(context);
    latest->keys.push_back(vlm_record_key(record));
    for (int i = 0; i < latest->count; ++i)
        latest->values.push_back(vlm_record_value(record, static_cast<size_t>(i)));
}

std::string key_label(uint32_t key)
{
    char text[VLM_KEY_TEXT_LENGTH];
    return std::string(text, vlm_put_key_text(key, text));
}

// The escaped file label of each key (see the header): the name shown for
// it when it can be a label, else its key; then every key whose label is
// another key's too is shown by its key, until no two are alike (keys are
// distinct, so their texts are).
std::vector<std::string> file_labels(const std::vector<uint32_t> &keys, const vlm_names *names)
{
    std::vector<std::string> labels(keys.size());
    std::vector<bool> by_key(keys.size(), false);
    std::string joined;
    for (size_t k = 0; k < keys.size(); ++k) {
        const char *name = dump_shown_name(names, keys[k], &joined);
        by_key[k] = name == nullptr || *name == '\0' || !dump_openmetrics_label_value(name, &labels[k]);
        if (by_key[k])
            labels[k] = key_label(keys[k]);
    }
    for (bool changed = true; changed;) {
        changed = false;
        std::unordered_map<std::string, size_t> users;  // label -> how many keys show it
        for (const std::string &label : labels)
            ++users[label];
        for (size_t k = 0; k < keys.size(); ++k) {
            if (!by_key[k] && users[labels[k]] > 1) {
                by_key[k] = true;
                labels[k] = key_label(keys[k]);
                changed = true;
            }
        }
    }
    return labels;
}

void append_int(std::string *text, int64_t value)
{
    char digits[24];
    text->append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

dump_status dump_export_latest(const dump_export_request &request, const store_file_names &files,
                               const vlm_record_selection &selection, const vlm_names *names,
                               const dump_value_labels *labels)
{
    dump_openmetrics_names shared;
    if (!dump_openmetrics_store_names(request, files, labels, &shared))
        return DUMP_FAILURE;
    latest_values latest;
    latest.count = files.count;
    dump_latest_visitor visitor;
    visitor.context = &latest;
    visitor.begin = [](void *context) { static_cast<latest_values *>(context)->begun = true; };
    visitor.record = keep_latest;
    const dump_status status = dump_visit_latest(files, selection, visitor);
    if (!latest.begun)
        return status;  // the store could not be read: nothing written

    std::string text = std::string("# HELP ") + shared.family + " " + dump_latest_help_text + "\n# TYPE " +
                       shared.family + " gauge\n";
    const std::vector<std::string> file =
        file_labels(latest.keys, names != nullptr && names->used > 0 ? names : nullptr);
    const std::string head = shared.family + "{user=\"" + shared.user + "\",file=\"";
    for (size_t k = 0; k < latest.keys.size(); ++k) {
        for (int v = 0; v < latest.count; ++v) {
            text += head;
            text += file[k];
            text += "\",value=\"";
            text += shared.values[static_cast<size_t>(v)];
            text += "\"} ";
            append_int(&text, latest.values[k * static_cast<size_t>(latest.count) + static_cast<size_t>(v)]);
            text += '\n';
        }
    }

    if (request.textfile_dir == nullptr) {
        output_buffer *out = output_open_standard();
        output_bytes(out, text.data(), text.size());
        return output_finish(out, status);
    }
    const std::string name = dump_textfile_name(shared.family, shared.raw_user);
    if (status != DUMP_OK) {
        // The failure is reported above; a text from a store not read
        // without one is not published.
        const std::string path = dump_textfile_path(request.textfile_dir, name);
        vlm_report_error(vlm_message_text(
            vlm_msg(VLM_TR("Dump", "%1 is left as it was", "%1 is a file name"), {vlm_bytes_arg(path.c_str())})));
        return status;
    }
    return dump_replace_textfile(request.textfile_dir, name, text);
}
