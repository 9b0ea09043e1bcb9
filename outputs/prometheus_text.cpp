/*
 * Renders the state of a line and its sensors as one Prometheus text page. prometheusText takes a
 * Writer through the families one after another: the HELP and TYPE lines of a family come first,
 * then its samples, all appended to one string that take() moves out at the end. The Writer keeps
 * a reference to the LineStatus, which must outlive it, and the port label, escaped once for all
 * samples.
 */
#include "outputs/prometheus_text.h"

#include "outputs/utf8_text.h"

#include <charconv>
#include <functional>

namespace ht2207k::outputs {

using namespace line;

using namespace modbus;

namespace {

// The shortest text that reads back as the same double, as Prometheus's own clients give it.
std::string number(double value) {
    // The longest such text has 24 characters, as in -2.2250738585072014e-308, so 32 leave room.
    // to_chars ignores the locale, so the decimal mark is a point.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("NaN");
}

// Appends in place: the file is written anew after every cycle, a few dozen lines a sensor.
class Writer {
public:
    explicit Writer(const LineStatus& line) : m_line(line), m_port(prometheusLabel(line.port)) {
        // An estimate that saves regrowth, not a limit: three addresses reserve 1024 + 3 * 2048 =
        // 7168 bytes, and a longer text still grows.
        m_text.reserve(1024 + 2048 * line.addresses.size());
    }

    // Call it once for a family and before its samples, since the format wants all lines of a
    // metric in one group.
    void family(std::string_view name, std::string_view type, std::string_view help) {
        append({"# HELP ", name, " ", help, "\n# TYPE ", name, " ", type, "\n"});
    }
    // `extraLabel` is a whole name="value" pair, already quoted and escaped; when it is empty its
    // comma goes too. Address 3 on port A with value 1 gives ht2207k_up{port="A",address="3"} 1.
    void sample(std::string_view name, const AddressState& a, std::string_view value,
                std::string_view extraLabel = {}) {
        // The std::to_string temporary lives to the end of this statement, and append copies its
        // characters before then, so the view of it stays valid.
        append({name, "{port=\"", m_port, "\",address=\"", std::to_string(a.address), "\"",
                extraLabel.empty() ? "" : ",", extraLabel, "} ", value, "\n"});
    }
    // One family with a sample for every address that `value` gives one for.
    void gauge(const char* name, const char* help,
               const std::function<std::optional<double>(const AddressState&)>& value) {
        // The header is written even when no address has a value, which leaves a family without
        // samples.
        family(name, "gauge", help);
        for (const AddressState& a : m_line.addresses)
            if (const auto v = value(a))
                sample(name, a, number(*v));
    }
    // Moves the text out, so it has to be the last call on the Writer.
    std::string take() { return std::move(m_text); }

private:
    void append(std::initializer_list<std::string_view> parts) {
        for (const std::string_view part : parts)
            m_text += part;
    }

    const LineStatus& m_line;
    const std::string m_port;
    std::string m_text;
};

} // namespace

std::string prometheusLabel(std::string_view value) {
    std::string out;
    // The text format is UTF-8: one label value that is not makes node_exporter drop the file.
    for (const char c : validUtf8(value)) {
        // Only the backslash is added here; the character itself follows through the else below,
        // so a"b becomes a\"b. Bytes of multi-byte UTF-8 characters are all 0x80 or above and
        // never match these tests.
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string prometheusText(const LineStatus& line, bool withMqtt) {
    Writer w(line);
    // The sensor's hundredths: the nearest double to each prints back as its two decimals.
    const auto reading = [](int SensorReading::*field) {
        // `field` is captured by value because the returned lambda is called after this one has
        // returned.
        return [field](const AddressState& a) -> std::optional<double> {
            if (!a.reading)
                return std::nullopt;
            // The cast comes before the division so that the fraction is kept: 2345 becomes 23.45.
            return static_cast<double>((*a.reading).*field) / kValueScale;
        };
    };
    w.gauge("ht2207k_temperature_celsius", "Temperature of the last reading.",
            reading(&SensorReading::temperatureHundredths));
    w.gauge("ht2207k_relative_humidity_percent", "Relative humidity of the last reading.",
            reading(&SensorReading::humidityHundredths));
    w.gauge("ht2207k_temperature_offset_celsius", "Temperature offset set in the sensor.",
            reading(&SensorReading::temperatureOffsetHundredths));
    w.gauge("ht2207k_relative_humidity_offset_percent", "Humidity offset set in the sensor.",
            reading(&SensorReading::humidityOffsetHundredths));
    // Gives a value for every address, so a silent sensor shows 0 instead of having no series.
    w.gauge("ht2207k_up", "1 when the sensor answered its last request, else 0.",
            [](const AddressState& a) { return a.up ? 1.0 : 0.0; });
    w.gauge("ht2207k_last_success_timestamp_seconds", "Unix time of the last valid answer.",
            [](const AddressState& a) -> std::optional<double> {
                if (!a.lastSuccess)
                    return std::nullopt;
                using namespace std::chrono;
                // Whole milliseconds fit a double exactly, and the division then gives seconds
                // with a fraction: 1500 ms becomes 1.5.
                const auto ms = duration_cast<milliseconds>(a.lastSuccess->time_since_epoch());
                return static_cast<double>(ms.count()) / 1000;
            });

    // Outcomes that have not happened yet are written as 0, so each series exists from the first
    // file on. The index is cast to RequestOutcome, so its values must run from 0 without gaps.
    w.family("ht2207k_requests_total", "counter", "Requests by how they ended.");
    for (const AddressState& a : line.addresses)
        for (std::size_t i = 0; i < kRequestOutcomes; ++i)
            w.sample("ht2207k_requests_total", a, std::to_string(a.requests[i]),
                     "outcome=\"" + std::string(outcomeLabel(static_cast<RequestOutcome>(i))) +
                         "\"");

    w.family("ht2207k_response_seconds", "histogram",
             "Time from a request to its valid answer, retries included.");
    for (const AddressState& a : line.addresses) {
        // Prometheus buckets are cumulative and these counts go out as they stand, so buckets[i]
        // must already include the answers of the smaller bounds.
        for (std::size_t i = 0; i < kResponseBuckets.size(); ++i)
            w.sample("ht2207k_response_seconds_bucket", a, std::to_string(a.buckets[i]),
                     "le=\"" + number(kResponseBuckets[i]) + "\"");
        // The +Inf bucket must equal the _count sample, so both are taken from `answers`.
        w.sample("ht2207k_response_seconds_bucket", a, std::to_string(a.answers), "le=\"+Inf\"");
        w.sample("ht2207k_response_seconds_sum", a, number(a.answerSeconds));
        w.sample("ht2207k_response_seconds_count", a, std::to_string(a.answers));
    }

    if (withMqtt) {
        w.family("ht2207k_mqtt_dropped_total", "counter",
                 "Readings dropped from the MQTT queue: when it was full, or unacknowledged "
                 "by the broker when the watch ended.");
        for (const AddressState& a : line.addresses)
            w.sample("ht2207k_mqtt_dropped_total", a, std::to_string(a.mqttDropped));
    }
    return w.take();
}

} // namespace ht2207k::outputs
