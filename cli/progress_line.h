#pragma once

#include <string>

namespace ht2207k::cli {

// A progress line on standard error, redrawn in place on a terminal; nothing when standard
// error is a file or a pipe, so logs and scripts get only the messages.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const std::string& text);
    void clear();

private:
    bool m_shown;
    bool m_drawn = false;
};

} // namespace ht2207k::cli
