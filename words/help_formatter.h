#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace ht2207k::words {

// CLI11's help in the catalogue's language: its own words (Usage, Options, Subcommands...) and
// the descriptions, group names and footers the programs gave in English.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter();
    std::string make_group(std::string group, bool is_positional,
                           std::vector<const CLI::Option*> opts) const override;
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_footer(const CLI::App* app) const override;
    std::string make_option_desc(const CLI::Option* opt) const override;
};

// Gives `app` (and the subcommands made after) the translating formatter.
void translateHelp(CLI::App& app);

} // namespace ht2207k::words
