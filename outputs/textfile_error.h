#pragma once

namespace ht2207k::outputs {

// Why the Prometheus textfile was not written, as facts, for the program to put into words.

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

} // namespace ht2207k::outputs
