#pragma once

#include "outputs/format.h"
#include "outputs/textfile_error.h"
#include "serial/row_file.h"

#include <string>

namespace ht2207k::cli {

// Why an output of a watch could not start, as facts: the words are in cli/error_text.cpp.
struct OutputError {
    enum Kind {
        Ok,
        ReadingsFile, // -o `path`: `file`; Foreign, not readings in `format`
        Textfile,     // --prometheus `path`: `textfile`
        Mqtt,         // --mqtt: `mqtt`, said by the MQTT setup itself
    };

    Kind kind = Ok;
    std::string path;
    outputs::Format format = outputs::Format::Text;
    serial::FileError file;
    outputs::TextfileError textfile;
    std::string mqtt;

    bool ok() const { return kind == Ok; }
    bool operator==(const OutputError&) const = default;
};

} // namespace ht2207k::cli
