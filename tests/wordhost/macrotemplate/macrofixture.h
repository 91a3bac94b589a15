#pragma once

// What the macro template tests share: one office, the macro template as the program writes it,
// and a few Basic helpers of the tests' own.

#include "macrotest.h"
#include "officetest.h"
#include "wordhost/macrotemplate/macrotemplate.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

namespace macrotest {

class MacroFixture
{
public:
    // Starts the office and writes and loads the template; check QTest::currentTestFailed() after.
    void start()
    {
        QVERIFY(m_dir.isValid());
        office::OfficeOptions options;
        options.dataDir = m_dir.filePath(QStringLiteral("office"));
        m_office = std::make_unique<office::Office>(options);
        m_office->ensureRunning();

        m_templatePath = m_dir.filePath(macrotemplate::macroTemplateFileName());
        QVERIFY(macrotemplate::writeMacroTemplateIfMissing(m_templatePath));
        office::LoadOptions trusted;
        trusted.trusted = true;
        m_macros = m_office->loadFile(m_templatePath, trusted);

        // Test helpers in Basic, for what the office library does not offer.
        std::unique_ptr<office::Document> probe = m_office->newDocument();
        probe->setBasicModule(
            QStringLiteral("Probe"),
            QStringLiteral(
                "' Whether a macro handed the document back: its modified flag works and its view is not "
                "held.\n"
                "Function Released(oDoc)\n"
                "    Released = oDoc.isSetModifiedEnabled() And Not oDoc.hasControllersLocked()\n"
                "End Function\n"
                "\n"
                "' Names the check boxes in document order through their parameter, as the program does.\n"
                "Private mNames, mNext\n"
                "Sub NameCheckBoxes(oDoc, aNames)\n"
                "    mNames = aNames\n"
                "    mNext = 0\n"
                "    NameIn(oDoc.getText())\n"
                "End Sub\n"
                "Sub NameIn(oText)\n"
                "    Dim oParas, oPara, oPortions, oPortion, aCells, i\n"
                "    oParas = oText.createEnumeration()\n"
                "    Do While oParas.hasMoreElements()\n"
                "        oPara = oParas.nextElement()\n"
                "        If oPara.supportsService(\"com.sun.star.text.TextTable\") Then\n"
                "            aCells = oPara.getCellNames()\n"
                "            For i = 0 To UBound(aCells)\n"
                "                NameIn(oPara.getCellByName(aCells(i)))\n"
                "            Next i\n"
                "        Else\n"
                "            oPortions = oPara.createEnumeration()\n"
                "            Do While oPortions.hasMoreElements()\n"
                "                oPortion = oPortions.nextElement()\n"
                "                If oPortion.TextPortionType = \"TextFieldStartEnd\" Then\n"
                "                    oPortion.Bookmark.getParameters().insertByName(\"Checkbox_Name\", "
                "mNames(mNext))\n"
                "                    mNext = mNext + 1\n"
                "                End If\n"
                "            Loop\n"
                "        End If\n"
                "    Loop\n"
                "End Sub\n"));
        m_probe = m_office->loadBytes(probe->storeToBytes(office::Format::Odt), trusted);
    }

    void stop()
    {
        m_probe.reset();
        m_macros.reset();
        m_office.reset();
    }

    // For the test's cleanup(): every macro called handed its document back.
    void checkReleased()
    {
        const QStringList held = std::exchange(m_held, {});
        QVERIFY2(held.isEmpty(), qPrintable(QStringLiteral("held by ") + held.join(QLatin1String(", "))));
    }

    // Calls a macro of the template on the target; a macro that failed inside says so in
    // MacroErrors.
    QVariant call(office::Document& target, const char* macro, const QVariantList& args = {})
    {
        const QVariant result =
            m_macros->callMacroFor(target, macrotemplate::macroName(QString::fromLatin1(macro)), args);
        const QString errors = macroErrors();
        if (!errors.isEmpty())
            qWarning("%s: %s", macro, qPrintable(errors));
        if (!isReleased(target))
            m_held.append(QString::fromLatin1(macro));
        return result;
    }

    QString macroErrors()
    {
        return m_macros->callMacro(macrotemplate::macroName(QStringLiteral("MacroErrors"))).toString();
    }

    // Whether a macro handed the document back: its modified flag works and its view is not held.
    bool isReleased(office::Document& target)
    {
        return m_probe->callMacroFor(target, QStringLiteral("Probe.Released")) == QVariant(true);
    }

    // Names the check boxes in document order through their parameter, as the program does.
    void nameCheckBoxes(office::Document& target, const QStringList& names)
    {
        m_probe->callMacroFor(target, QStringLiteral("Probe.NameCheckBoxes"),
                              {QVariant(QVariantList(names.begin(), names.end()))});
    }

    std::unique_ptr<office::Document> load(const FlatDoc& doc) { return m_office->loadBytes(doc.bytes()); }
    static Body stored(const office::Document& doc) { return bodyOf(doc.storeToBytes(office::Format::Odt)); }
    std::unique_ptr<office::Document> reloaded(const office::Document& doc)
    {
        return officetest::roundTrip(*m_office, doc, office::Format::Odt);
    }

    // A small file of paragraphs, made by the office.
    QString makeFile(const QString& name, office::Format format, const QStringList& paragraphs)
    {
        std::unique_ptr<office::Document> doc = m_office->newDocument();
        for (const QString& p : paragraphs)
            doc->appendParagraph(p);
        const QString path = m_dir.filePath(name);
        doc->storeToFile(path, format);
        return path;
    }

    office::Office& office() { return *m_office; }
    office::Document& macros() { return *m_macros; }
    const QString& templatePath() const { return m_templatePath; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_templatePath;
    std::unique_ptr<office::Office> m_office;
    std::unique_ptr<office::Document> m_macros;
    std::unique_ptr<office::Document> m_probe;
    // Macros that left a document with its modified flag off or its view held.
    QStringList m_held;
};

inline QList<office::FormField> fieldsNamed(const QList<office::FormField>& fields, const QString& name)
{
    QList<office::FormField> result;
    for (const office::FormField& f : fields) {
        if (f.name == name)
            result.append(f);
    }
    return result;
}

// Of two markers at one place the office keeps either first; either is right.
inline QString markersInOrder(QString body)
{
    static const QRegularExpression swapped(QStringLiteral("\\{(\\w+)_End\\}\\{\\1_Start\\}"));
    return body.replace(swapped, QStringLiteral("{\\1_Start}{\\1_End}"));
}

} // namespace macrotest
