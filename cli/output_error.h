#pragma once

#include "cli/option_values.h"
#include "serial/row_file.h"

#include <string>

namespace ht2207k::cli {

// Why a watch's output failed, as facts: ht2207k-cli words them in cli/error_text.cpp.

// The Prometheus textfile not written.
struct TextfileError {
    enum Kind {
        Ok,
        Failed,         // a call on the temporary file or the rename failed: `error`
        NothingWritten, // write() took no byte
    };

    Kind kind = Ok;
    int error = 0; // errno, for Failed

    bool ok() const { return kind == Ok; }
    bool operator==(const TextfileError&) const = default;
};

// The textfile's writing changed during a watch: it failed, or it is written again (`cause`
// Ok).
struct TextfileChange {
    TextfileError cause;
    int removeError = 0; // a failed file could not be removed either: errno

    bool operator==(const TextfileChange&) const = default;
};

// An output that could not start.
struct OutputError {
    enum Kind {
        Ok,
        ReadingsFile, // -o `path`: `file`; Foreign, not readings in `format`
        Textfile,     // --prometheus `path`: `textfile`
        Mqtt,         // --mqtt: `mqtt`, said by the MQTT setup itself
    };

    Kind kind = Ok;
    std::string path;
    Format format = Format::Text;
    serial::FileError file;
    TextfileError textfile;
    std::string mqtt;

    bool ok() const { return kind == Ok; }
    bool operator==(const OutputError&) const = default;
};

} // namespace ht2207k::cli
