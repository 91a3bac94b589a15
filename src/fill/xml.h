#pragma once

// Parsing and writing the XML parts of a package so that nothing of their text changes: text nodes
// of blanks only are kept (they are text in a paragraph) and nothing is indented on output.

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace fill::xml {

// Line ends stay as they are (CR LF in parts Word wrote).
constexpr unsigned kParseFlags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata |
                                 pugi::parse_declaration | pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi;
constexpr unsigned kWriteFlags = pugi::format_raw;

// Throws fill::Unsupported naming the part and the package when the text is no well-formed XML.
void parse(pugi::xml_document& doc, const QByteArray& text, const QString& part, const QString& package);
QByteArray write(const pugi::xml_node& doc);

// Whether XML 1.0 can hold the UTF-16 unit (surrogates are for the caller to pair).
constexpr bool isXmlChar(char16_t c)
{
    return c < 0x20 ? (c == 0x9 || c == 0xA || c == 0xD) : (c != 0xFFFE && c != 0xFFFF);
}

// Text of the document's character set in and out of pugixml.
inline QString text(const char* utf8) { return QString::fromUtf8(utf8); }
inline QByteArray utf8(const QString& text) { return text.toUtf8(); }

} // namespace fill::xml
