/*
 * Looks up the programs' English help texts in the catalogue while the help is being built, then
 * lays them out or passes them to CLI11's own formatter. The fixed labels differ: they are looked
 * up once, in the constructor. The catalogue must therefore be open before translateHelp creates
 * the formatter, or the labels stay in English.
 */
#include "words/help_formatter.h"

#include "words/catalogue.h"

#include <algorithm>
#include <sstream>

namespace ht2207k::words {

namespace {

// gettext answers an empty id with the catalogue's header entry, so an empty text skips the
// lookup.
std::string translated(const std::string& english) {
    return english.empty() ? english : tr(english.c_str());
}

// CLI11's own group names and the descriptions of the flags it makes, for the catalogue.
[[maybe_unused]] const char* const kCli11Words[] = {
    N_("Options"),
    N_("Subcommands"),
    N_("Print this help message and exit"),
    N_("Display program version information and exit"),
};

} // namespace

HelpFormatter::HelpFormatter() {
    // CLI11's own words, as make_usage and make_option_opts ask for them.
    label("Usage", tr(N_("Usage")));
    label("OPTIONS", tr(N_("OPTIONS")));
    label("SUBCOMMAND", tr(N_("SUBCOMMAND")));
    label("SUBCOMMANDS", tr(N_("SUBCOMMANDS")));
    label("REQUIRED", tr(N_("REQUIRED")));
    label("Positionals", tr(N_("Positionals")));
    label("Needs", tr(N_("Needs")));
    label("Excludes", tr(N_("Excludes")));
    label("Env", tr(N_("Env")));
}

std::string HelpFormatter::make_group(std::string group, bool is_positional,
                                      std::vector<const CLI::Option*> opts) const {
    return CLI::Formatter::make_group(translated(group), is_positional, std::move(opts));
}

// As CLI11's, with the groups' names translated; the programs have no nameless subcommands.
std::string HelpFormatter::make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const {
    // Names are collected untranslated, once each, in order of first appearance: subcommands in
    // groups A, B, A give A, B. Those with an empty group stay out of the help.
    std::vector<std::string> groups;
    // An empty filter returns all subcommands, not just the parsed ones.
    for (const CLI::App* sub : app->get_subcommands({}))
        if (!sub->get_name().empty() && !sub->get_group().empty() &&
            std::ranges::find(groups, sub->get_group()) == groups.end())
            groups.push_back(sub->get_group());
    std::ostringstream out;
    for (const std::string& group : groups) {
        out << "\n" << translated(group) << ":\n";
        for (const CLI::App* sub : app->get_subcommands({})) {
            if (sub->get_name().empty() || sub->get_group() != group)
                continue;
            // The full mode prints each subcommand's whole help; otherwise it gets a short entry
            // with its description.
            if (mode == CLI::AppFormatMode::All)
                out << sub->help(sub->get_name(), CLI::AppFormatMode::Sub) << "\n";
            else
                out << make_subcommand(sub);
        }
    }
    return out.str();
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    std::ostringstream out;
    // The description is translated before the layout, so the columns are fitted to the text
    // actually shown.
    CLI::detail::format_help(out, sub->get_display_name(true), translated(sub->get_description()),
                             get_column_width());
    return out.str();
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    const std::string text = translated(app->get_description());
    // An empty description adds no blank line.
    return text.empty() ? text : text + "\n";
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
    const std::string text = translated(app->get_footer());
    return text.empty() ? text : text + "\n";
}

std::string HelpFormatter::make_option_desc(const CLI::Option* opt) const {
    return translated(opt->get_description());
}

// A subcommand takes over its parent's formatter when it is created, so call this before adding
// subcommands.
void translateHelp(CLI::App& app) {
    app.formatter(std::make_shared<HelpFormatter>());
}

} // namespace ht2207k::words
