#pragma once

// Template files with bookmark ties, written as the office stores them, for counting what a drop
// takes with it: the generated function in the Basic module of an ODF template, the ties as a
// user-defined property of an ODF or a Word template.

#include "wordhost/macrotemplate/odfzip.h"

#include <QString>

namespace tiedtemplates {

using macrotemplate::zip::Entry;

inline QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

inline QByteArray xmlEscaped(QString text)
{
    return utf8(text.replace(u'&', QLatin1String("&amp;"))
                    .replace(u'<', QLatin1String("&lt;"))
                    .replace(u'"', QLatin1String("&quot;")));
}

inline Entry odfManifest()
{
    return {QStringLiteral("META-INF/manifest.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>\n"};
}

inline Entry mimetype()
{
    return {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text-template"};
}

// An ODF template whose module ThisDocument holds the generated function, as the office stores it.
inline QByteArray ottWithModule(const QString& basic)
{
    return macrotemplate::zip::storedArchive(
        {mimetype(),
         odfManifest(),
         {QStringLiteral("Basic/Standard/ThisDocument.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE script:module PUBLIC "
          "\"-//OpenOffice.org//DTD "
          "OfficeDocument 1.0//EN\" \"module.dtd\">\n<script:module "
          "xmlns:script=\"http://openoffice.org/2000/"
          "script\" script:name=\"ThisDocument\" script:language=\"StarBasic\">" +
              xmlEscaped(basic) + "</script:module>\n"}});
}

// An ODF template that carries the ties only as its user-defined property.
inline QByteArray ottWithProperty(const QString& ties)
{
    return macrotemplate::zip::storedArchive(
        {mimetype(),
         odfManifest(),
         {QStringLiteral("meta.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.3\"><office:meta>"
          "<meta:user-defined meta:name=\"BookMarksList\">" +
              xmlEscaped(ties) + "</meta:user-defined></office:meta></office:document-meta>"}});
}

// A Word template with the ties in its custom properties.
inline QByteArray dotxWithProperty(const QString& ties)
{
    return macrotemplate::zip::storedArchive(
        {{QStringLiteral("[Content_Types].xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
         {QStringLiteral("docProps/custom.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties "
          "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
          "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><property "
          "fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"DocReadOnly\"><vt:lpwstr>0"
          "</vt:lpwstr></property><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" "
          "name=\"BookMarksList\"><vt:lpwstr>" +
              xmlEscaped(ties) + "</vt:lpwstr></property></Properties>"}});
}

} // namespace tiedtemplates
