/*
 * Wraps pugixml's loading and printing with UTF-8 fixed on both sides and the header's flags,
 * turning a parse failure into Unsupported with its byte offset.
 */
#include "fill/xml.h"

#include "fill/fill.h"


namespace fill::xml {

void parse(pugi::xml_document& doc, const QByteArray& text, const QString& part, const QString& package)
{
    const pugi::xml_parse_result result =
        doc.load_buffer(text.constData(), size_t(text.size()), kParseFlags, pugi::encoding_utf8);
    if (!result) {
        throw Unsupported(QStringLiteral("The part %1 of %2 is no well-formed XML (%3 at byte %4).")
                              .arg(part, package, QString::fromUtf8(result.description()))
                              .arg(qint64(result.offset)));
    }
}

namespace {

struct ByteWriter : pugi::xml_writer
{
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

} // namespace

QByteArray write(const pugi::xml_node& doc)
{
    ByteWriter writer;
    // Printing the node, unlike saving a document, adds no XML declaration of its own, so one is
    // written only if the tree holds it.
    doc.print(writer, "", kWriteFlags, pugi::encoding_utf8);
    return std::move(writer.bytes);
}

} // namespace fill::xml
