/*
 * Turns the program's arguments into a CommandLine for main to act on, and supplies the usage text
 * and the output routine that go with it. parseCommandLine stops at the first problem it meets: a
 * parse failure, then a stray argument, then an unknown language; the error is set and the
 * remaining fields keep their defaults. The parser there and the one behind the usage text are
 * filled by the same describe(), so the help and the accepted options stay in step. Parsing needs
 * no application object; Qt's options are gathered separately for the one main creates later.
 */
#include "app/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr char kProgram[] = "ht2207k";

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Show this help and exit."));
const QCommandLineOption kVersion(QStringLiteral("version"),
                                  QStringLiteral("Show the version and exit."));
// The last argument, a value name, is what makes the option take a value: a bare --log at the end
// of the line fails in parse().
const QCommandLineOption
    kLog(QStringLiteral("log"),
         QStringLiteral("Append every frame sent and every block received to the CSV file FILE "
                        "(created when missing), with the values the window shows for a read."),
         QStringLiteral("FILE"));
const QCommandLineOption
    kAudit(QStringLiteral("audit"),
           QStringLiteral("Append a JSON line for every parameter written (设置, Set) to FILE "
                          "(created when missing): who wrote what to which sensor, what it "
                          "held before and what its reply gave back."),
           QStringLiteral("FILE"));
const QCommandLineOption
    kOperator(QStringLiteral("operator"),
              QStringLiteral("Who writes, in the audit trail's lines; default the login name."),
              QStringLiteral("NAME"));
const QCommandLineOption kLang(QStringLiteral("lang"),
                               QStringLiteral("The window's language: en (English) or zh "
                                              "(Chinese, the default; also zh_CN)."),
                               QStringLiteral("LANG"));

// The options every Qt program takes (QGuiApplication, QApplication), which the application
// object handles itself. They are parsed here too, so that only they reach it: a value of
// ours such as a log named "-style" never does.
const char* const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "display",
                                       "geometry",
                                       "style",
                                       "stylesheet",
                                       "session",
                                       "name",
                                       "title",
                                       "visual"};
// Flags take no value, so the word after one is parsed on its own: "-sync x" is refused because of
// x.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Registers Qt's names with the parser, or it would refuse them as unknown. The value name matters
// too: without it the "fusion" in "-style fusion" would count as a stray argument.
QList<QCommandLineOption> qtOptions() {
    QList<QCommandLineOption> options;
    for (const char* name : kQtValueOptions)
        options << QCommandLineOption(QString::fromLatin1(name), QString(),
                                      QStringLiteral("value"));
    for (const char* name : kQtFlagOptions)
        options << QCommandLineOption(QString::fromLatin1(name));
    // Accepted but not listed by helpText(); usageText() mentions them in a sentence of its own.
    for (QCommandLineOption& option : options)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

// Built anew for each use: QCommandLineParser keeps what it parsed.
void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("HT2207K temperature and humidity sensor service tool: one window for "
                       "reading and setting the sensor over RS-485 (Modbus RTU)."));
    // Qt's own options are single-dash words (-platform); -h stays the short help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({kHelp, kVersion, kLog, kAudit, kOperator, kLang});
    parser.addOptions(qtOptions());
}

// Rebuilds the list from the parsed values instead of filtering the raw arguments, so the value of
// another option cannot be mistaken for a Qt option. The order is that of the two tables, not the
// typed one: "ht2207k -sync --log a.csv --style=fusion" gives "ht2207k -style fusion -sync".
QStringList qtArgumentsOf(const QCommandLineParser& parser, const QString& program) {
    QStringList arguments{program};
    for (const char* name : kQtValueOptions) {
        // values(), not value(): an option given twice is passed on twice, in the order typed. A
        // repeated flag below is passed on once.
        for (const QString& value : parser.values(QString::fromLatin1(name)))
            arguments << QLatin1Char('-') + QString::fromLatin1(name) << value;
    }
    for (const char* name : kQtFlagOptions) {
        if (parser.isSet(QString::fromLatin1(name)))
            arguments << QLatin1Char('-') + QString::fromLatin1(name);
    }
    return arguments;
}

} // namespace

QString usageText() {
    QCommandLineParser parser;
    describe(parser);
    // The parser runs before any application object exists, so it cannot know the name.
    return parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String(kProgram)) +
           QStringLiteral("\nOn Linux the port list's COMn opens the device in the environment\n"
                          "variable HT2207K_COMn when it is set, otherwise the n-th serial port "
                          "the\nsystem lists (USB adapters first). On Windows COMn is the port "
                          "itself.\n"
                          "\nHT2207K_LANG=en chooses English as --lang en does; --lang wins.\n"
                          "\nQt's own options (-platform offscreen, -style fusion, ...) are "
                          "taken as\nin every Qt program.\n"
                          "\nExamples:\n"
                          "  ht2207k --log ~/sensor-traffic.csv\n"
                          "  ht2207k --audit ~/sensor-writes.jsonl --operator \"A. Tech\"\n"
                          "  HT2207K_COM1=/tmp/com1 ht2207k\n"
                          "  ht2207k --lang en\n"
                          "\nSee man ht2207k for more.\n");
}

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    describe(parser);
    CommandLine line;
    // parse() reports a failure through its result, where process() would print and exit by
    // itself. That leaves the message and exit status to main.
    if (!parser.parse(arguments)) {
        line.error = parser.errorText();
        return line;
    }
    // No positional arguments are declared, so one left over is a mistake. The message names the
    // first: "ht2207k a b" complains about 'a'.
    if (!parser.positionalArguments().isEmpty()) {
        line.error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return line;
    }
    // Keeps "not given" apart from "given but empty": an empty --lang is still --lang's value,
    // while nullopt leaves the choice to HT2207K_LANG or the default.
    const std::optional<QString> lang =
        parser.isSet(kLang) ? std::optional<QString>(parser.value(kLang)) : std::nullopt;
    // No result means the name is unknown. With --help or --version that is let pass, so a bad
    // HT2207K_LANG in the environment cannot keep the user from the help; language then stays at
    // its default, Chinese.
    if (const auto language = ht2207k::language::chosenLanguage(lang))
        line.language = *language;
    else if (!parser.isSet(kHelp) && !parser.isSet(kVersion)) {
        // The message names the source of the bad value, as a user may have forgotten the
        // variable: "--lang fr" gives 'fr' in --lang, HT2207K_LANG=fr gives 'fr' in HT2207K_LANG.
        line.error = QStringLiteral("Unknown language '%1' in %2: use en or zh.")
                         .arg(lang ? *lang : qEnvironmentVariable("HT2207K_LANG"),
                              lang ? QStringLiteral("--lang") : QStringLiteral("HT2207K_LANG"));
        return line;
    }
    // Help is tested first and so wins when both are given.
    if (parser.isSet(kHelp))
        line.answer = usageText();
    else if (parser.isSet(kVersion))
        line.answer = QLatin1String(kProgram) + QStringLiteral(" " HT2207K_VERSION "\n");
    // With an answer to print, both paths stay unset, so asking for help names no file to open or
    // create.
    if (!line.answer && parser.isSet(kLog))
        line.logPath = parser.value(kLog);
    if (!line.answer && parser.isSet(kAudit))
        line.auditPath = parser.value(kAudit);
    // Kept whether or not --audit was given; main reads it when it sets up the audit and takes the
    // login name if it is unset.
    if (parser.isSet(kOperator))
        line.operatorName = parser.value(kOperator);
    // The first argument goes through as typed, so Qt sees the path the program was started with
    // rather than kProgram.
    line.qtArguments = qtArgumentsOf(parser, arguments.value(0, QLatin1String(kProgram)));
    return line;
}

// Decodes with the local 8-bit encoding. main encodes Qt's share back with toLocal8Bit, so the two
// conversions have to stay a pair.
QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void tell(const QString& text, bool isError) {
#ifdef Q_OS_WIN
    // A Windows GUI program has no console to print to: a message box, as Qt's parser shows.
    if (!GetConsoleWindow()) {
        // The casts hold because wchar_t is 16 bits on Windows, like QString's UTF-16 units. The
        // temporary string for the title lives until the call returns, which is when the box is
        // dismissed.
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()),
                    reinterpret_cast<const wchar_t*>(QString::fromLatin1(kProgram).utf16()),
                    isError ? MB_OK | MB_ICONERROR : MB_OK | MB_ICONINFORMATION);
        return;
    }
#endif
    // fputs adds no line end, so callers put one in the text. The flush matters when standard
    // output is a pipe or a file, where the text would otherwise wait in the buffer.
    std::FILE* stream = isError ? stderr : stdout;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
