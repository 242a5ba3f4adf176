#include "dump/ship/engine_batch.h"

#include <google/protobuf/arena.h>
#include <snappy.h>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "dump/ship/remote_write.pb.h"
#include "dump/text/escape.h"
#include "printer/message_qt.h"

namespace {

// Upper bounds of the encoded size of a remote write request's parts: a
// sample (its tag and length, the double, the time stamp's tag and varint)
// and a label or a series beyond its texts (tags, lengths up to 5 bytes).
constexpr size_t sample_bytes = 2 + 9 + 11;
constexpr size_t label_bytes = 2 + 5 + 2 * (1 + 5);
constexpr size_t series_bytes = 1 + 5;

// The key of a Prometheus series of the store: the file label and the
// value's position.
std::string series_key(const dump_engine_store &store, uint32_t file, size_t value)
{
    std::string key = store.files[file].label;
    key += '\0';
    key += std::to_string(value);
    return key;
}

// The labels' bytes of the series of file and value, beyond the sample.
size_t series_cost(const dump_engine_store &store, uint32_t file, size_t value)
{
    return series_bytes + 4 * label_bytes + 8 + store.metric.size() + 4 + store.files[file].label.size() + 4 +
           store.user.size() + 5 + store.values[value].size();
}

// The remote write request of records [first, first + count), snappy
// compressed, into *body. 0 ok, 1 when it cannot be encoded.
int encode_prometheus(const dump_engine_store &store, const dump_engine_records &records, size_t first, size_t count,
                      std::string *body)
{
    // The request's many small parts (a series and its labels per file and
    // value) come from one arena and go with it, not one by one.
    google::protobuf::Arena arena;
    velmora::remote_write::WriteRequest &request =
        *google::protobuf::Arena::CreateMessage<velmora::remote_write::WriteRequest>(&arena);
    std::map<std::string, int> series_at;  // series key -> its index in the request
    for (size_t r = first; r < first + count; ++r) {
        const dump_engine_record &record = records.records[r];
        const int64_t time = dump_influx_time(record.second, record.millisecond, DUMP_INFLUX_MILLISECONDS);
        for (size_t v = 0; v < records.count; ++v) {
            const auto found = series_at.emplace(series_key(store, record.file, v), request.timeseries_size());
            if (found.second) {
                velmora::remote_write::TimeSeries *series = request.add_timeseries();
                // Sorted by name, as the protocol asks.
                const std::pair<const char *, const std::string *> labels[] = {
                    {"__name__", &store.metric},
                    {"file", &store.files[record.file].label},
                    {"user", &store.user},
                    {"value", &store.values[v]},
                };
                for (const auto &l : labels) {
                    velmora::remote_write::Label *label = series->add_labels();
                    label->set_name(l.first);
                    label->set_value(*l.second);
                }
            }
            velmora::remote_write::Sample *sample = request.mutable_timeseries(found.first->second)->add_samples();
            sample->set_value(static_cast<double>(records.values[r * records.count + v]));
            sample->set_timestamp(time);
        }
    }
    // A series' samples in time order, those of one time in the order given.
    for (velmora::remote_write::TimeSeries &series : *request.mutable_timeseries()) {
        std::stable_sort(series.mutable_samples()->begin(), series.mutable_samples()->end(),
                         [](const velmora::remote_write::Sample &a, const velmora::remote_write::Sample &b) {
                             return a.timestamp() < b.timestamp();
                         });
    }
    std::string encoded;
    if (!request.SerializeToString(&encoded))
        return 1;
    body->clear();
    snappy::Compress(encoded.data(), encoded.size(), body);
    return 0;
}

}  // namespace

int dump_engine_name_store(const std::string &metric, const std::string &user, const dump_value_labels *labels,
                           int count, dump_engine_store *out)
{
    *out = dump_engine_store();
    if (count <= 0)
        return 1;
    out->metric = dump_openmetrics_metric_name(metric);
    std::string text;
    if (!dump_openmetrics_label_value(user, &text))
        return 1;
    out->user = user;  // the label's value, unescaped
    if (!dump_influx_measurement(metric, &out->influx_measurement) || !dump_influx_tag_value(user, &text))
        return 1;
    out->influx_user = ",user=" + text;
    for (int i = 0; i < count; ++i) {
        const bool labelled = labels != nullptr && static_cast<size_t>(i) < labels->labels.size();
        out->values.push_back(labelled ? labels->labels[static_cast<size_t>(i)] : std::to_string(i + 1));
        if (!dump_influx_field_key(dump_value_name(labels, i), &text))
            return 1;
        out->influx_fields.push_back(text + "=");
    }
    return 0;
}

uint32_t dump_engine_add_file(dump_engine_store *store, uint32_t key, const char *name)
{
    const auto found = store->key_file.find(key);
    if (found != store->key_file.end())
        return found->second;
    const std::string key_text = vlm_key_text(key).toStdString();
    const bool named = name != nullptr && *name != '\0';
    dump_engine_file file;
    std::string text;
    // The label keeps the name unescaped: the request carries any UTF-8.
    file.label = named && dump_openmetrics_label_value(name, &text) ? std::string(name) : key_text;
    if (!named || !dump_influx_tag_value(name, &text))
        text = key_text;
    file.influx.head = store->influx_measurement + ",file=" + text + store->influx_user;
    file.influx.fields = store->influx_fields;
    const uint32_t index = static_cast<uint32_t>(store->files.size());
    store->files.push_back(std::move(file));
    store->key_file.emplace(key, index);
    return index;
}

int dump_engine_make_batch(dump_engine engine, const dump_engine_store &store, const dump_engine_records &records,
                           size_t first, const dump_engine_limits &limits, dump_engine_batch *out)
{
    *out = dump_engine_batch();
    out->first = first;
    const size_t total = records.records.size();
    if (first >= total || records.count == 0 || records.values.size() != total * records.count)
        return 1;
    if (engine == DUMP_ENGINE_INFLUXDB) {
        std::string line;
        for (size_t r = first; r < total; ++r) {
            const dump_engine_record &record = records.records[r];
            line.clear();
            dump_append_influx_point(&line, store.files[record.file].influx, &records.values[r * records.count],
                                     record.second, record.millisecond, DUMP_INFLUX_MILLISECONDS);
            if (out->count > 0 && (out->points + 1 > limits.points || out->body.size() + line.size() > limits.bytes))
                break;
            out->body += line;
            ++out->count;
            ++out->points;
        }
        return 0;
    }

    // Prometheus: records while the request's size, bounded from above
    // before compression, stays within the limits.
    std::unordered_set<std::string> series;
    size_t bytes = 0, count = 0, points = 0;
    for (size_t r = first; r < total; ++r) {
        const dump_engine_record &record = records.records[r];
        size_t more = 0;
        std::vector<std::string> added;
        for (size_t v = 0; v < records.count; ++v) {
            std::string key = series_key(store, record.file, v);
            if (series.count(key) == 0) {
                more += series_cost(store, record.file, v);
                added.push_back(std::move(key));
            }
            more += sample_bytes;
        }
        if (count > 0 && (points + records.count > limits.points || bytes + more > limits.bytes))
            break;
        for (std::string &key : added)
            series.insert(std::move(key));
        bytes += more;
        points += records.count;
        ++count;
    }
    // Compressed, the request is smaller but for data that snappy cannot
    // shorten: then fewer records until it fits.
    for (;;) {
        if (encode_prometheus(store, records, first, count, &out->body) != 0)
            return 1;
        if (out->body.size() <= limits.bytes || count == 1)
            break;
        count /= 2;
    }
    out->count = count;
    out->points = count * records.count;
    return 0;
}
