#pragma once

// dorvalis-cli: the archive and the resolver from the command line, for scripts and for checks
// from outside. Each subcommand is one entry of the command table in cli.cpp.

#include "common/error.h"

#include <QIODevice>
#include <QStringList>
#include <memory>

namespace archive {
class Connection;
}

namespace cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the archive or the engine failed
inline constexpr int kExitBadInput = 2; // the command line, a key, the archive folder or the input

// Bad input from the person or script calling us; exits with kExitBadInput.
class InputError : public dv::Error
{
public:
    using dv::Error::Error;
};

// A command line we cannot read: the message is followed by the usage text.
class UsageError : public InputError
{
public:
    using InputError::InputError;
};

// What a subcommand gets: the global options, its own arguments and the three streams.
struct Context
{
    QString archivePath;
    QStringList args; // the subcommand's arguments, after its name
    QIODevice* in = nullptr;
    QIODevice* out = nullptr;
    QIODevice* err = nullptr;

    // Creates the archive when the file is missing (as the program does at start) and opens it.
    // Raises InputError when its folder does not exist or the path is a folder.
    std::unique_ptr<archive::Connection> openArchive() const;
    // The whole standard input as text; InputError when it cannot be read or is not UTF-8.
    QString readInput() const;
    void print(const QString& text) const;
};

// Options of a subcommand: "--name value" or "--name=value".
class Options
{
public:
    Options(const QStringList& args, const QStringList& known);
    bool has(const QString& name) const;
    QString value(const QString& name) const;
    // A decimal integer option; InputError names the option when it is missing or malformed.
    qint64 integer(const QString& name, const QString& what) const;

private:
    QList<QPair<QString, QString>> m_values;
};

// Runs the command line (without the program name); returns the exit code. Never throws.
int run(const QStringList& args, QIODevice& in, QIODevice& out, QIODevice& err);

// The subcommands.
int resolveCommand(const Context& ctx);
int backupCommand(const Context& ctx);
int designCommand(const Context& ctx);
// Only in builds with the office host (DORVALIS_CLI_FILL).
int fillCommand(const Context& ctx);
int pdfCommand(const Context& ctx);
int batchCommand(const Context& ctx);

} // namespace cli
