/*
 * Checks the text of a config file line by line against the known sections and keys, and stops at
 * the first fault with its line number. A section header sets the current section, and each key
 * after it is looked up there unless a dotted name says otherwise. Accepted keys are remembered to
 * catch duplicates and, if the caller wants them, listed with their lines. Values are not judged
 * here, only skipped over.
 */
#include "cli/config_check.h"

#include "cli/message_text.h"
#include "cli/unknown_command.h"

#include <algorithm>

namespace ht2207k::cli {

namespace {

// Returns a view into the same text, not a copy. Carriage returns go too, so files with CRLF line
// ends read the same. A blank line needs the early return, as substr would throw at npos.
std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Strips one matching pair only: "port" in quotes becomes port, while a lone quote or two
// different ones stay as they are.
std::string unquoted(std::string_view s) {
    if (s.size() > 1 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

std::string where(const std::string& section) {
    return section.empty() ? said("at the top of the file, before any section")
                           : said("in [{1}]", {section});
}

// A byte no text file holds: a control character other than tab and carriage return.
bool isBinary(std::string_view line) {
    // Plain char may be signed: the UTF-8 byte 0xC3 would then be negative, fall below 0x20 and be
    // taken for a control character.
    return std::ranges::any_of(line, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\r') || u == 0x7f;
    });
}

// Good for one text only, as the current section and the keys seen are not reset between runs.
class Checker {
public:
    Checker(const ConfigKeys& keys, std::vector<ConfigEntry>* entries)
        : m_keys(keys), m_entries(entries) {}

    std::optional<ConfigFault> run(std::string_view text) {
        std::vector<std::string_view> lines;
        // At the last line find gives npos, which min turns into the text's size. For "a\nb" the
        // starts are 0 and 2, then 4 ends the loop; a final newline just adds an empty line.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Set before key() can move i on over an array, so a fault or entry carries the line
            // where the key starts.
            m_line = static_cast<int>(i) + 1;
            if (isBinary(lines[i]))
                return fault(said("a control character, which no text holds: this is no config "
                                  "file"));
            const std::string_view line = trimmed(lines[i]);
            if (line.empty() || line.front() == '#' || line.front() == ';')
                continue;
            std::optional<std::string> message;
            if (line.front() == '[' && line.back() == ']')
                message = section(line);
            else
                message = key(line, lines, i);
            if (message)
                return fault(*message);
        }
        return std::nullopt;
    }

private:
    ConfigFault fault(std::string message) const { return {m_line, std::move(message)}; }

    std::optional<std::string> section(std::string_view line) {
        std::string name(trimmed(line.substr(1, line.size() - 2)));
        // Double brackets are accepted as well: "[[ watch ]]" has become "[ watch ]" by now and
        // ends as "watch".
        if (name.size() > 1 && name.front() == '[' && name.back() == ']')
            name = std::string(trimmed(std::string_view(name).substr(1, name.size() - 2)));
        name = unquoted(name);
        // The top of the file is held as an empty name, so [default] leads back to the keys that
        // stand before any section.
        if (name == "default")
            name.clear();
        if (!m_keys.sections.contains(name)) {
            std::vector<std::string_view> names;
            for (const auto& [s, keys] : m_keys.sections)
                if (!s.empty())
                    names.push_back(s);
            if (const std::optional<std::string> near = nearestWord(name, names))
                return said("unknown section [{1}]; did you mean [{2}]?", {name, *near});
            return said("unknown section [{1}]", {name});
        }
        m_section = name;
        return std::nullopt;
    }

    // Returns a message for a fault, else nothing. It takes i by reference because an array's
    // further lines belong to this key.
    std::optional<std::string> key(std::string_view line,
                                   const std::vector<std::string_view>& lines, std::size_t& i) {
        const std::size_t equals = line.find('=');
        std::string name = unquoted(trimmed(line.substr(0, equals)));
        // A name without '=' ends at a '#': "verbose # note" gives "verbose".
        if (equals == std::string_view::npos)
            name = unquoted(trimmed(line.substr(0, line.find('#'))));
        else {
            // An array goes on until the line that closes it.
            std::string_view value = trimmed(line.substr(equals + 1));
            value = trimmed(value.substr(0, value.find('#')));
            if (value.size() > 1 && value.front() == '[')
                while (value.back() != ']' && i + 1 < lines.size()) {
                    // With "address = [1," and then "2]", the first part does not end in ']', so i
                    // moves to "2]", which ends the loop. The caller's ++i then passes it, and
                    // "2]" is not read as a key.
                    value = trimmed(lines[++i]);
                    // back() on an empty view is undefined, so the loop must not test one.
                    if (value.empty())
                        break;
                }
        }
        std::string section = m_section;
        // The part before the last dot replaces the current section for this key alone: "a.b.c" is
        // key c in section a.b.
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
            section = name.substr(0, dot);
            name = name.substr(dot + 1);
        }
        if (std::ranges::find(m_keys.refused, name) != m_keys.refused.end() && section.empty())
            return said("{1}: This option is not allowed in a configuration file", {name});
        // section() tests header lines only; this lookup catches a dotted key whose section is
        // unknown.
        const auto here = m_keys.sections.find(section);
        if (here == m_keys.sections.end())
            return said("unknown section [{1}] for '{2}'", {section, name});
        if (std::ranges::find(here->second, name) == here->second.end())
            return unknownKey(name, section);
        // Joined after the dot was split off, so "count" under [watch] and "watch.count" at the
        // top meet as one key.
        const std::string full = section + "." + name;
        if (const auto seen = m_seen.find(full); seen != m_seen.end())
            return said("'{1}' is given twice {2}, first on line {3}",
                        {name, where(section), std::to_string(seen->second)});
        m_seen[full] = m_line;
        // Entries are appended only for accepted keys, so after a fault the list holds those
        // before it.
        if (m_entries)
            m_entries->push_back({section, name, m_line});
        return std::nullopt;
    }

    // The key as it is spelt in another section, else the nearest key of this one, else the
    // nearest anywhere.
    std::string unknownKey(const std::string& name, const std::string& section) const {
        const std::string text = said("unknown key '{1}' {2}", {name, where(section)});
        // The caller found no such key in its own section, so a match here is in another one.
        for (const auto& [other, keys] : m_keys.sections)
            if (std::ranges::find(keys, name) != keys.end())
                return said("{1}; did you mean it {2}?", {text, where(other)});
        // at() cannot throw here, since key() has already found this section.
        const auto& own = m_keys.sections.at(section);
        if (const auto near = nearestWord(name, {own.begin(), own.end()}))
            return said("{1}; did you mean '{2}'?", {text, *near});
        // The first section with a near word wins; sections are not compared with each other.
        for (const auto& [other, keys] : m_keys.sections)
            if (const auto near = nearestWord(name, {keys.begin(), keys.end()}))
                return said("{1}; did you mean '{2}' {3}?", {text, *near, where(other)});
        return text;
    }

    const ConfigKeys& m_keys;
    // May be null, when the caller wants only the check.
    std::vector<ConfigEntry>* m_entries;
    std::string m_section;
    // Full key, section included, to the line where it first stood.
    std::map<std::string, int> m_seen;
    int m_line = 0;
};

} // namespace

std::optional<ConfigFault> checkConfigText(std::string_view text, const ConfigKeys& keys,
                                           std::vector<ConfigEntry>* entries) {
    // A new Checker for each call, so a key in one file is no duplicate of the same key in
    // another.
    return Checker(keys, entries).run(text);
}

} // namespace ht2207k::cli
