/*
 * Links a store's file keys to the file names recorded for them, for showing, checking and
 * repairing those names. The names catalogue lives beside the store's database. dump_load_names
 * reads it, only warning when it cannot, and can add a names list read from a file or standard
 * input. Lookups go through vlm_names_find and vlm_names_next, which walk the several names that
 * may share one key, and the display helpers join and escape those names. dump_store_has_key
 * checks the index first and then the records, and dump_check_file_known builds on it, suggesting
 * catalogue names with a matching path ending when a file has no records. Every vlm_names filled
 * here is released with vlm_names_free, on failure too.
 */
#include "dump/read/key_names.h"

#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "dump/text/dump_text.h"
#include "dump/text/output_buffer.h"
#include "dump/text/say.h"
#include "printer/console_output.h"
#include "printer/message_qt.h"
#include "store/index_entries.h"
#include "store/names_repair.h"
#include "store/record_reader.h"
#include "store/store_io.h"
#include "store/store_names.h"
#include "store/vlm_store.h"

namespace {

// At most this many names are suggested for a --file name that matches no
// key.
const int suggestions_shown = 10;

// Between the names of a shared key shown on one line.
const char names_separator[] = " | ";

void report_no_memory()
{
    vlm_report_error(vlm_translated(VLM_TR("Error", "Unable to allocate memory", "")));
}

// Reads the names list list_name ("-": standard input) into names. Reports;
// DUMP_OK or DUMP_FAILURE.
dump_status read_list(const char *list_name, vlm_names *names)
{
    // Standard input is read but never closed here; only a file opened by this function is closed.
    const bool standard_input = strcmp(list_name, "-") == 0;
    const int fd = standard_input ? STDIN_FILENO : open(list_name, O_RDONLY | O_CLOEXEC);
    // Starting as FAILED lets a failed open be reported through the same message, using open's
    // errno.
    vlm_names_read_status status = VLM_NAMES_READ_FAILED;
    if (fd >= 0) {
        status = vlm_names_read_list(names, fd);
        // errno is saved across close so the message gives the read's error and not close's.
        const int saved = errno;
        if (!standard_input)
            close(fd);
        errno = saved;
    }
    if (status == VLM_NAMES_READ_NO_MEMORY)
        report_no_memory();
    else if (status == VLM_NAMES_READ_FAILED)
        vlm_report_error(vlm_message_text(
            vlm_msg(VLM_TR("Dump", "Unable to read the names list %1: %2", "%1 is a file name; %2 a system message"),
                    {vlm_bytes_arg(list_name), vlm_errno_arg(errno)})));
    return status == VLM_NAMES_READ_OK ? DUMP_OK : DUMP_FAILURE;
}

// Shared by the index lambda and the record callback: the key sought and whether it was met.
struct key_search {
    uint32_t key;
    bool found;
};

// Record callback: any record delivered means the key has records; the record's values are not
// looked at.
void note_record(void *context, const int32_t *)
{
    static_cast<key_search *>(context)->found = true;
}

// name without leading "./" and "/": the part two spellings of one path
// share.
const char *path_tail(const char *name)
{
    // Strips repeatedly, so "././/a" goes to ".//a", then "/a", then "a"; a name made only of such
    // prefixes becomes empty.
    for (;;) {
        if (name[0] == '.' && name[1] == '/')
            name += 2;
        else if (name[0] == '/')
            name += 1;
        else
            return name;
    }
}

bool ends_with_path(const char *name, const char *tail)
{
    // Matches only at a component boundary: "x/ab/c" ends with "ab/c", but "xab/c" does not,
    // because the byte before the tail must be a slash.
    const size_t name_length = strlen(name), tail_length = strlen(tail);
    return tail_length > 0 && name_length > tail_length && name[name_length - tail_length - 1] == '/' &&
           strcmp(name + name_length - tail_length, tail) == 0;
}

// Whether known (a catalogue name) and given name the same path but for a
// leading "./" or directories one of them leaves out.
bool same_path_end(const char *known, const char *given)
{
    const char *a = path_tail(known), *b = path_tail(given);
    // An empty remainder on either side never matches, so "./" matches nothing. The check runs
    // both ways, so either name may be the one carrying extra directories.
    return *a != '\0' && *b != '\0' && (strcmp(a, b) == 0 || ends_with_path(a, b) || ends_with_path(b, a));
}

}  // namespace

std::string dump_names_file(const store_file_names &files)
{
    return vlm_store_sibling_name(files.db_name, VLM_NAMES_ENDING);
}

dump_status dump_load_names(const store_file_names &files, const char *list_name, vlm_names *names)
{
    const std::string catalogue = dump_names_file(files);
    const vlm_names_read_status status = vlm_names_read_catalogue(names, catalogue.c_str());
    if (status == VLM_NAMES_READ_NO_MEMORY) {
        report_no_memory();
        return DUMP_FAILURE;
    }
    // An unreadable catalogue only brings a warning, and loading goes on, so a dump still runs
    // with keys in place of names. errno is read as the catalogue read left it.
    if (status == VLM_NAMES_READ_FAILED)
        print_to_stream(vlm_message_text(vlm_msg(VLM_TR("Dump",
                                                        "Warning: the names catalogue %1 cannot be read (%2); keys are "
                                                        "shown instead of names\n",
                                                        "%1 is a file name; %2 a system message"),
                                                 {vlm_bytes_arg(catalogue.c_str()), vlm_open_failure_reason(errno)})),
                        stderr);
    // The list is read into the same names after the catalogue, and its result alone decides the
    // status.
    return list_name != nullptr ? read_list(list_name, names) : DUMP_OK;
}

// A single name is returned as it is, without copying. Two or more names are joined into *joined,
// such as "a | b", and the pointer then points into joined. The result is null when names is null
// or the key has no name.
const char *dump_shown_name(const vlm_names *names, uint32_t key, std::string *joined)
{
    const char *first = names != nullptr ? vlm_names_find(names, key) : nullptr;
    const char *next = first != nullptr ? vlm_names_next(names, first) : nullptr;
    if (next == nullptr)
        return first;
    *joined = first;
    for (; next != nullptr; next = vlm_names_next(names, next)) {
        *joined += names_separator;
        *joined += next;
    }
    return joined->c_str();
}

QString dump_shared_key_mark()
{
    return vlm_translated(VLM_TR("Dump", "(shared key)",
                                 "after the names of a file key that several file names share, in the "
                                 "per-file summary and the chart's legend"));
}

std::vector<const char *> dump_other_names(const vlm_names *names, uint32_t key, const char *given_name)
{
    std::vector<const char *> others;
    // The given name is left out by exact byte comparison, so "./a" and "a" both remain as
    // separate names.
    for (const char *name = names != nullptr ? vlm_names_find(names, key) : nullptr; name != nullptr;
         name = vlm_names_next(names, name))
        if (strcmp(name, given_name) != 0)
            others.push_back(name);
    return others;
}

QString dump_name_text(const char *name)
{
    // Backslash is doubled before newline and tab become \n and \t, so a real newline and a
    // literal backslash-n stay distinct: the latter shows as \\n. Other bytes pass on to
    // vlm_shown_text.
    QByteArray bytes;
    for (const char *p = name; *p != '\0'; ++p) {
        if (*p == '\\')
            bytes += "\\\\";
        else if (*p == '\n')
            bytes += "\\n";
        else if (*p == '\t')
            bytes += "\\t";
        else
            bytes += *p;
    }
    return vlm_shown_text(bytes.constData(), bytes.size());
}

dump_status dump_store_has_key(const store_file_names &files, uint32_t key, bool *known)
{
    *known = true;
    key_search search{key, false};
    // The index names every key of a sound store; a key missing from it is
    // looked for in the records too, since an interrupted run can leave a
    // record whose entry the next add writes. An index that cannot be read
    // (a symbolic link is not followed) cannot tell.
    if (vlm_for_each_index_entry_of(files.index_name.c_str(), O_NOFOLLOW, [&search](const vlm_index_entry &entry) {
            // Returning false stops the walk at the first matching entry. search.found is
            // overwritten on every entry, so after the walk it tells whether the last entry
            // visited matched.
            search.found = entry.key == search.key;
            return !search.found;
        }) != 0 ||
        search.found)
        return DUMP_OK;
    // The records are selected by key with last set to 1, so a single delivered record is enough
    // for note_record to mark the key found.
    vlm_record_selection selection;
    selection.by_key = true;
    selection.key = key;
    selection.has_last = true;
    selection.last = 1;
    // Unlike an unreadable index, an unreadable database is a failure.
    if (vlm_for_each_record(files.db_name.c_str(), files.count, selection, note_record, &search) != 0)
        return DUMP_FAILURE;
    *known = search.found;
    return DUMP_OK;
}

std::vector<const char *> dump_names_like(const vlm_names &names, const char *file_name, size_t most)
{
    std::vector<const char *> like;
    // Walks the catalogue's packed text, NUL-terminated names one after another up to used bytes,
    // in catalogue order. It stops once most names are collected.
    for (size_t at = 0; at < names.used && like.size() < most; at += strlen(names.text + at) + 1) {
        const char *known = names.text + at;
        if (same_path_end(known, file_name))
            like.push_back(known);
    }
    return like;
}

dump_status dump_check_file_known(const store_file_names &files, const char *file_name, uint32_t key,
                                  const vlm_names &names)
{
    // A shared key is only noted and the check goes on, since records of the given name are still
    // stored under that key.
    const std::vector<const char *> others = dump_other_names(&names, key, file_name);
    if (!others.empty()) {
        QStringList shown;
        for (const char *other : others)
            shown.append(dump_name_text(other));
        print_to_stream(
            dump_say(VLM_TR("Dump",
                            "Note: file %1 shares its key %2 with %3: their records cannot "
                            "be told apart\n",
                            "%1 is a file name, %2 a file key, %3 file names joined by |"),
                     {dump_name_text(file_name), vlm_key_arg(key), shown.join(QString::fromLatin1(names_separator))}),
            stderr);
    }
    bool known = true;
    if (dump_store_has_key(files, key, &known) != DUMP_OK)
        return DUMP_FAILURE;
    if (known)
        return DUMP_OK;

    vlm_report_error(dump_say(VLM_TR("Dump", "No records of file %1 (key %2) in store %3",
                                     "%1 is a file name, %2 a file key, %3 a store name"),
                              {dump_name_text(file_name), vlm_key_arg(key), vlm_bytes_arg(files.label.c_str())}));
    // Suggestions come from the whole catalogue whatever their keys, at most suggestions_shown of
    // them.
    for (const char *like : dump_names_like(names, file_name, suggestions_shown))
        print_to_stream(dump_say(VLM_TR("Dump", "  did you mean %1?\n", "%1 is a file name"), {dump_name_text(like)}),
                        stderr);
    return DUMP_FAILURE;
}

dump_status dump_repair_names(const store_file_names &files, const char *list_name)
{
    const std::string catalogue_name = dump_names_file(files);
    vlm_names listed;
    // The list first (standard input may take its time), then the store
    // reads the catalogue and adds to it under its lock, as vlm_add adds to
    // it.
    dump_status status = read_list(list_name, &listed);
    if (status != DUMP_OK) {
        vlm_names_free(&listed);
        return status;
    }
    long lines = 0;
    // A failed repair may still have added lines; lines > 0 then still prints the count, and the
    // failure status is passed on to output_finish.
    if (vlm_repair_names(catalogue_name.c_str(), files.index_name.c_str(), files.lock_name.c_str(), &listed,
                         &lines) != 0)
        status = DUMP_FAILURE;
    if (status == DUMP_OK || lines > 0) {
        output_buffer *const standard_output = output_open_standard();
        output_local(standard_output,
                     vlm_message_text(vlm_msg(
                         VLM_TR("Dump", "Names catalogue %1: lines added: %2\n", "%1 is a file name, %2 a number"),
                         {vlm_bytes_arg(catalogue_name.c_str()), vlm_number_arg(lines)})));
        status = output_finish(standard_output, status);
    }
    vlm_names_free(&listed);
    return status;
}

namespace {

// The names of key joined as a table shows them: each escaped onto one line.
QString joined_name_text(const vlm_names &names, uint32_t key)
{
    QStringList shown;
    for (const char *name = vlm_names_find(&names, key); name != nullptr; name = vlm_names_next(&names, name))
        shown.append(dump_name_text(name));
    return shown.join(QString::fromLatin1(names_separator));
}

}  // namespace

dump_status dump_warn_shared_keys(output_buffer *out, const store_file_names &files)
{
    vlm_names names;
    // Only a lack of memory stops this function. A catalogue that cannot be read is not reported
    // here, and the loop runs over whatever shared keys names holds.
    const vlm_names_read_status status = vlm_names_read_catalogue(&names, dump_names_file(files).c_str());
    if (status == VLM_NAMES_READ_NO_MEMORY) {
        report_no_memory();
        vlm_names_free(&names);
        return DUMP_FAILURE;
    }
    // One warning per shared key, listing all its names escaped and joined by the separator.
    for (size_t i = 0; i < names.shared_count; ++i)
        output_local(out, dump_say(VLM_TR("Dump", "Warning: file key %1 is shared by %2\n",
                                          "%1 is a file key, %2 file names joined by |"),
                                   {vlm_key_arg(names.shared[i]), joined_name_text(names, names.shared[i])}));
    vlm_names_free(&names);
    return DUMP_OK;
}

// The key comes from the file name alone. A null files skips the catalogue and yields no other
// names. If the catalogue fails, its status is returned even though *key has already been set.
dump_status dump_key_of(const store_file_names *files, const char *file_name, uint32_t *key,
                        std::vector<std::string> *others)
{
    // Cleared first so that no earlier names remain, whatever path the function takes.
    others->clear();
    if (vlm_file_key(file_name, key) != 0)
        return DUMP_FAILURE;
    if (files == nullptr)
        return DUMP_OK;
    vlm_names names;
    const dump_status status = dump_load_names(*files, nullptr, &names);
    if (status == DUMP_OK)
        for (const char *other : dump_other_names(&names, *key, file_name))
            others->push_back(other);
    vlm_names_free(&names);
    return status;
}

dump_status dump_show_key_of(const store_file_names *files, const char *file_name)
{
    uint32_t key = 0;
    std::vector<std::string> others;
    if (dump_key_of(files, file_name, &key, &others) != DUMP_OK)
        return DUMP_FAILURE;
    output_buffer *const standard_output = output_open_standard();
    // The key text is written straight into reserved room of VLM_KEY_TEXT_LENGTH bytes, and the
    // span that vlm_put_key_text's result marks is committed.
    output_commit(standard_output, vlm_put_key_text(key, output_reserve(standard_output, VLM_KEY_TEXT_LENGTH)));
    output_char(standard_output, '\n');
    // Each other name sharing the key gets a line of its own after the key, escaped as tables show
    // names.
    for (const std::string &other : others)
        output_local(standard_output, dump_say(VLM_TR("Dump", "shared with %1\n", "%1 is a file name"),
                                               {dump_name_text(other.c_str())}));
    return output_finish(standard_output, DUMP_OK);
}
