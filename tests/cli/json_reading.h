#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// -f json's readings as the tests read them: parsed as JSON, the keys in the order written.

// The object of one reading.
inline nlohmann::ordered_json readingJson(const std::string& time, int address, double temperature,
                                          double humidity, double temperatureOffset,
                                          double humidityOffset, int baud) {
    return {{"time", time},
            {"address", address},
            {"temperature_c", temperature},
            {"humidity_rh", humidity},
            {"temperature_offset_c", temperatureOffset},
            {"humidity_offset_rh", humidityOffset},
            {"baud", baud}};
}

// The object -f json gives for a row of -f csv.
inline nlohmann::ordered_json readingJson(const std::vector<std::string>& row) {
    return readingJson(row.at(0), std::stoi(row.at(1)), std::stod(row.at(2)), std::stod(row.at(3)),
                       std::stod(row.at(4)), std::stod(row.at(5)), std::stoi(row.at(6)));
}

// The line as JSON; a discarded value where it is none.
inline nlohmann::ordered_json parsedJson(const std::string& line) {
    return nlohmann::ordered_json::parse(line, nullptr, false);
}

// Whether the line is the reading with these values, at whatever time it names.
inline bool isJsonReading(const std::string& line, int address, double temperature, double humidity,
                          double temperatureOffset, double humidityOffset, int baud) {
    const nlohmann::ordered_json json = parsedJson(line);
    if (!json.is_object() || !json.contains("time") || !json["time"].is_string())
        return false;
    return json == readingJson(json["time"].get<std::string>(), address, temperature, humidity,
                               temperatureOffset, humidityOffset, baud);
}
