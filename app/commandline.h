#pragma once

#include "ui/windowlanguage.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the program was asked to do by its arguments (argv[0] first).
struct CommandLine {
    // The traffic log's path, when --log was given.
    std::optional<QString> logPath;
    // The audit trail's path, when --audit was given, and --operator's name.
    std::optional<QString> auditPath;
    std::optional<QString> operatorName;
    // The window's language: --lang's, else HT2207K_LANG's, else Chinese.
    ht2207k::language::Language language = ht2207k::language::Language::Chinese;
    // --help or --version: this text goes to standard output and the program ends with 0.
    std::optional<QString> answer;
    // An unknown option, a stray argument or an unknown language: this message and the usage
    // go to standard error and the program ends with 2.
    std::optional<QString> error;
    // The program's name and Qt's own options as given (-platform offscreen, -style fusion,
    // ...): all the application object gets to see.
    QStringList qtArguments;
};

CommandLine parseCommandLine(const QStringList& arguments);

// The usage text --help prints.
QString usageText();

// argv as the parser takes it, before any application object exists.
QStringList argumentsOf(int argc, char* argv[]);

// Prints text on standard output, or on standard error when it is an error.
void tell(const QString& text, bool isError);
