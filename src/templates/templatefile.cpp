/*
 * Decides from a file's suffix and its first 512 bytes whether it can serve as a template, and
 * throws a dv::Error worded for the user when it cannot. checkTemplateFile drives the rest:
 * suffix, existence and folder are tested before the file is opened, then the signature that
 * belongs to the suffix. Zip packages go on to odfMediaType, which tells the OpenDocument ones
 * from the others.
 */
#include "templates/templatefile.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dv::library {

namespace {

const QByteArray zipMagic("PK\x03\x04", 4);
const QByteArray compoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Starts at the highest byte and shifts down, so the bytes 08 00 give 8. The caller makes sure
// that at + bytes lies within the array; more than four bytes would not fit the result.
quint32 little(const QByteArray& b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// An ODF package names its kind in its first entry, "mimetype", stored uncompressed. Empty when the
// package does not begin that way.
QByteArray odfMediaType(const QByteArray& head)
{
    // The fixed part of a zip entry header is 30 bytes long, so this one test covers every offset
    // read below.
    if (head.size() < 30 || !head.startsWith(zipMagic))
        return {};
    const quint32 method = little(head, 8, 2);
    const quint32 size = little(head, 18, 4);
    const quint32 nameLength = little(head, 26, 2);
    const quint32 extraLength = little(head, 28, 2);
    if (head.mid(30, nameLength) != "mimetype" || method != 0)
        return {};
    // With the eight letters of "mimetype" and no extra field, the type starts at byte 38. mid()
    // stops at the end of the head, so a larger size is cut off there.
    return head.mid(30 + nameLength + extraLength, size);
}

QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

dv::Error notATemplate(const QString& fileName, const QString& why)
{
    return dv::Error(
        QStringLiteral("\"%1\" is not a template that the office can open: %2.").arg(shown(fileName), why));
}

} // namespace

QString templateFileFilter()
{
    return QStringLiteral("Vorlage (*.ott *.dot *.dotx);;Alle Datein (*)");
}

bool hasTemplateSuffix(const QString& fileName)
{
    // Only the part after the last dot counts: "letter.ott.bak" gives "bak" and is refused.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("ott") || suffix == QLatin1String("dot") ||
           suffix == QLatin1String("dotx");
}

void checkTemplateFile(const QString& fileName)
{
    if (!hasTemplateSuffix(fileName))
        throw notATemplate(fileName, QStringLiteral("a template file ends in .ott, .dot or .dotx"));
    const QFileInfo info(fileName);
    if (!info.exists())
        return;
    if (info.isDir())
        throw notATemplate(fileName, QStringLiteral("it is a folder"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw dv::Error(QStringLiteral("The template \"%1\" cannot be read: %2.")
                            .arg(shown(fileName), file.errorString()));
    // A shorter file gives fewer bytes, and an empty one then fails the signature test.
    const QByteArray head = file.read(512);

    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("dot")) {
        if (!head.startsWith(compoundMagic))
            throw notATemplate(fileName, QStringLiteral("it is not a Word 97-2003 file"));
        return;
    }
    if (!head.startsWith(zipMagic))
        throw notATemplate(fileName, suffix == QLatin1String("ott")
                                         ? QStringLiteral("it is not an OpenDocument file")
                                         : QStringLiteral("it is not a Word 2007 file"));
    // Both .ott and .dotx are zip packages, so the signature cannot tell them apart. An .ott
    // renamed to .dotx is caught by its media type.
    const QByteArray media = odfMediaType(head);
    if (suffix == QLatin1String("ott")) {
        // A package that does not name its kind first is left to the office to tell.
        if (!media.isEmpty() && media != "application/vnd.oasis.opendocument.text-template" &&
            media != "application/vnd.oasis.opendocument.text")
            throw notATemplate(
                fileName, QStringLiteral("it holds %1, not a text document").arg(QString::fromLatin1(media)));
    } else if (!media.isEmpty()) {
        throw notATemplate(fileName, QStringLiteral("it is an OpenDocument file, not a Word 2007 file"));
    }
}

} // namespace dv::library
