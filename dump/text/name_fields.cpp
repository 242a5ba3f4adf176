#include "dump/text/name_fields.h"

#include <cstring>
#include <vector>

#include "printer/console_output.h"
#include "store/vlm_store.h"

namespace {

// The separator of several names in a CSV name field.
const char names_separator[] = " | ";
const size_t separator_length = sizeof names_separator - 1;

// Names this long or longer cannot be keyed (vlm_file_key refuses them).
const size_t keyable_length_limit = 32764;

// Whether text (no NUL byte) is a name that vlm_add would key to key.
bool keyed_to(std::string_view text, uint32_t key)
{
    if (text.size() >= keyable_length_limit)
        return false;
    const std::string name(text);
    uint32_t own = 0;
    return vlm_file_key(name.c_str(), &own) == 0 && own == key;
}

// The names joined with " | ", backslash and bar escaped; extra: the place
// of one more byte to write after a backslash (a name's byte, counted in
// the names' bytes in order), or SIZE_MAX for none.
std::string join_names(const char *const *names, size_t count, size_t extra)
{
    std::string joined;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            joined += names_separator;
        for (const char *p = names[i]; *p != '\0'; ++p, ++at) {
            if (*p == '\\' || *p == '|' || at == extra)
                joined += '\\';
            joined += *p;
        }
    }
    return joined;
}

// The names of text as join_names joins them, into *parts: false when text
// is not such a join (a bar without its spaces, a backslash at the end) or
// holds one name only.
bool split_escaped(std::string_view text, std::vector<std::string> *parts)
{
    parts->assign(1, std::string());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (++i == text.size())
                return false;
            parts->back() += text[i];
        } else if (c == '|') {
            // The separator's first space closes the name before it.
            if (parts->back().empty() || parts->back().back() != ' ' || i + 1 == text.size() || text[i + 1] != ' ')
                return false;
            parts->back().pop_back();
            parts->emplace_back();
            ++i;
        } else {
            parts->back() += c;
        }
    }
    return parts->size() >= 2;
}

// text cut at every " | " into *parts, as older exports joined names: false
// for one part.
bool split_plain(std::string_view text, std::vector<std::string> *parts)
{
    parts->clear();
    size_t from = 0;
    for (size_t at; (at = text.find(names_separator, from)) != std::string_view::npos; from = at + separator_length)
        parts->emplace_back(text.substr(from, at - from));
    parts->emplace_back(text.substr(from));
    return parts->size() >= 2;
}

bool all_keyed_to(const std::vector<std::string> &parts, uint32_t key)
{
    for (const std::string &part : parts)
        if (!keyed_to(part, key))
            return false;
    return true;
}

}  // namespace

void dump_write_csv_names(output_buffer *out, uint32_t key, const char *const *names, size_t count)
{
    if (count == 0)
        return;
    if (count == 1) {
        if (names[0][0] == '\0')
            output_text(out, "\"\"");
        else
            dump_write_csv_bytes(out, names[0]);
        return;
    }
    // A join keyed to key itself would read back as one name: one more byte
    // escaped, from the last one back, changes the bytes that make the key.
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
        bytes += strlen(names[i]);
    std::string joined = join_names(names, count, SIZE_MAX);
    for (size_t extra = bytes; extra-- > 0 && keyed_to(joined, key);)
        joined = join_names(names, count, extra);
    dump_write_csv_bytes(out, joined.c_str());
}

void dump_read_csv_names(std::string_view field, bool quoted, uint32_t key, std::vector<std::string> *names)
{
    names->clear();
    if (field.empty()) {
        if (quoted && keyed_to(field, key))
            names->emplace_back();
        return;
    }
    if (field.find('|') != std::string_view::npos && !keyed_to(field, key)) {
        if (split_escaped(field, names) && all_keyed_to(*names, key))
            return;
        if (split_plain(field, names) && all_keyed_to(*names, key))
            return;
    }
    names->assign(1, std::string(field));
}

void dump_write_json_names(output_buffer *out, const vlm_names *names, uint32_t key)
{
    const char *first = names != nullptr ? vlm_names_find(names, key) : nullptr;
    if (first == nullptr || vlm_names_next(names, first) == nullptr)
        return;
    output_text(out, ",\"names\":[");
    for (const char *name = first; name != nullptr; name = vlm_names_next(names, name)) {
        if (name != first)
            output_char(out, ',');
        dump_write_json_name(out, name);
    }
    output_char(out, ']');
}

void dump_write_csv_name_field(output_buffer *out, const vlm_names *names, uint32_t key, size_t limit)
{
    std::vector<const char *> shown;
    for (const char *name = names != nullptr ? vlm_names_find(names, key) : nullptr;
         name != nullptr && shown.size() < limit; name = vlm_names_next(names, name))
        shown.push_back(name);
    dump_write_csv_names(out, key, shown.data(), shown.size());
}
