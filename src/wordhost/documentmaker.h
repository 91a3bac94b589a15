#pragma once

// Making filled documents from one template for any number of owners: by the fill engine where it
// can (bytes to bytes, no office, any thread), else by the office through a host, as New does.
// The documents tab's New, batch documents and dorvalis-cli fill and batch go through it.

#include "common/stringlist.h"
#include "wordhost/office/formats.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace wordhost {

class WordHost;

struct FilledDocument
{
    QByteArray bytes;
    office::Format format = office::Format::Odt;
    // Made by the fill engine (false: by the office).
    bool byEngine = false;
};

// Gives the owner's answer for the template's ties (bookmark name=function key): name=value lines,
// each with its kind (FillKind) in the object slot, as TConvertList's Dest.
using Resolve = std::function<dv::StringList(const dv::StringList& ties)>;

class DocumentMaker
{
public:
    // templatePath: an existing template file. Nothing is read yet.
    explicit DocumentMaker(QString templatePath);
    ~DocumentMaker();
    DocumentMaker(const DocumentMaker&) = delete;
    DocumentMaker& operator=(const DocumentMaker&) = delete;

    const QString& templatePath() const { return m_templatePath; }

    // Whether the engine fills documents of this template (reads the template once). False for
    // binary Word templates, templates with hooks and what the engine cannot read.
    bool engineCanFill();
    // Thread-safe once engineCanFill() said true. Throws dv::Error when this owner's document
    // cannot be made by the engine (the caller may then use the office).
    FilledDocument fillByEngine(const Resolve& resolve) const;

    // Through the office of host, on the host's thread: made, activated and filled, stored, and
    // dropped from the host again. Throws dv::Error as the host does.
    FilledDocument fillByOffice(WordHost& host, const Resolve& resolve);

    // The engine where it can, else the office.
    FilledDocument fill(WordHost& host, const Resolve& resolve);

private:
    struct EngineState;

    QString m_templatePath;
    std::unique_ptr<EngineState> m_engine;
    bool m_engineChecked = false;
};

} // namespace wordhost
