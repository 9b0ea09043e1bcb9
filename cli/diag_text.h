#pragma once

#include "cli/diag_log.h"
#include "cli/diag_report.h"

#include <optional>
#include <string>
#include <vector>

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
// Why --from-log's file was not read to its end.
std::string diagLogText(const std::string& path, const DiagLogError& error);
// A log of reads of several addresses, and no -a to choose one.
std::string diagLogAddressesText(const std::string& path, const std::vector<int>& addresses);
// A log without a read of the address (or any).
std::string diagLogNoReadsText(const std::string& path, std::optional<int> address);

} // namespace ht2207k::cli
