#pragma once

#include "cli/diag_report.h"

#include <string>

namespace ht2207k::cli {

// diag's words: each finding's code and its sentence with the fix, and the whole report as
// text or as one JSON object.

std::string findingCode(DiagFinding finding);
std::string findingText(DiagFinding finding, const DiagReport& report);
std::string diagText(const DiagReport& report);
std::string diagJson(const DiagReport& report);
// The port failed, or a stop came, after `requests`.
std::string diagPortLostText(const std::string& device, long requests);
std::string diagStoppedText(long requests);

} // namespace ht2207k::cli
