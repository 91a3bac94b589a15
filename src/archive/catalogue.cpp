/*
 * Fills the holes in the fixed statement texts and lists those texts by name. Holes serve the
 * parts of a statement that SQL cannot bind, such as table and column names; ":Name" parameters
 * pass through untouched for binding later. The list is kept by hand beside the constants in the
 * header, so a new statement is missing from checks over the catalogue until it is entered here
 * too.
 */
#include "archive/catalogue.h"

#include "archive/engine.h"

namespace archive {

// Goes over the text once and appends values straight to the output, so a "%s" inside a value is
// not taken for a hole. Values go in as they are, without quoting or a number check even for "%d";
// the caller supplies them ready for SQL.
QString fillStatement(const char* statement, const QStringList& values)
{
    const QString text = QString::fromLatin1(statement);
    QString out;
    int next = 0;
    for (int i = 0; i < text.size(); ++i) {
        // Only "%s" and "%d" count: the "%" in like '$%' is copied, as is one at the very end.
        // "ALTER TABLE %s DROP CONSTRAINT C_%d" with "T" and "7" becomes "ALTER TABLE T DROP
        // CONSTRAINT C_7".
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() &&
            (text[i + 1] == QLatin1Char('s') || text[i + 1] == QLatin1Char('d'))) {
            if (next >= values.size())
                throw DbError(QStringLiteral("Too few values for the statement %1.").arg(text));
            out += values[next++];
            // Steps onto the letter; the loop's own step then passes it.
            ++i;
        } else {
            out += text[i];
        }
    }
    // Too few values are caught at the hole, a surplus only here. A text without holes takes an
    // empty list.
    if (next != values.size())
        throw DbError(QStringLiteral("Too many values for the statement %1.").arg(text));
    return out;
}

// In the order of the header. The compiler does not compare a name with its constant, so the two
// halves must be kept alike by hand. The extern declaration in the header is what makes this const
// array visible to other files.
const CatalogueEntry kCatalogue[] = {
    {"SqlSelectClients", SqlSelectClients},
    {"SqlSelectTemplates", SqlSelectTemplates},
    {"SqlSelectClientDocuments", SqlSelectClientDocuments},
    {"SqlCountTemplates", SqlCountTemplates},
    {"SqlSelectProfiles", SqlSelectProfiles},
    {"SqlSelectFieldProfiles", SqlSelectFieldProfiles},
    {"SqlSelectUserTables", SqlSelectUserTables},
    {"SqlSelectTableFields", SqlSelectTableFields},
    {"SqlSelectFieldName", SqlSelectFieldName},
    {"SqlSelectFieldTableName", SqlSelectFieldTableName},
    {"SqlSelectProfileOrders", SqlSelectProfileOrders},
    {"SqlSelectProfileFields", SqlSelectProfileFields},
    {"SqlSelectQueryTree", SqlSelectQueryTree},
    {"SqlSelectLinkTree", SqlSelectLinkTree},
    {"SqlSelectFilterQueries", SqlSelectFilterQueries},
    {"SqlSelectQueryText", SqlSelectQueryText},
    {"SqlSelectLinkText", SqlSelectLinkText},
    {"SqlInsertClient", SqlInsertClient},
    {"SqlInsertTemplate", SqlInsertTemplate},
    {"SqlInsertDocument", SqlInsertDocument},
    {"SqlInsertTable", SqlInsertTable},
    {"SqlInsertField", SqlInsertField},
    {"SqlInsertProfile", SqlInsertProfile},
    {"SqlInsertOrder", SqlInsertOrder},
    {"SqlInsertQueryPlace", SqlInsertQueryPlace},
    {"SqlInsertLinkPlace", SqlInsertLinkPlace},
    {"SqlInsertQueryText", SqlInsertQueryText},
    {"SqlInsertLinkText", SqlInsertLinkText},
    {"SqlCopyClientRow", SqlCopyClientRow},
    {"SqlDeleteClient", SqlDeleteClient},
    {"SqlDeleteTemplate", SqlDeleteTemplate},
    {"SqlDeleteDocument", SqlDeleteDocument},
    {"SqlDeleteTable", SqlDeleteTable},
    {"SqlDeleteField", SqlDeleteField},
    {"SqlDeleteProfile", SqlDeleteProfile},
    {"SqlDeleteOrder", SqlDeleteOrder},
    {"SqlRenameTable", SqlRenameTable},
    {"SqlRenameField", SqlRenameField},
    {"SqlRenameTitles", SqlRenameTitles},
    {"SqlSetFieldLink", SqlSetFieldLink},
    {"SqlRenameProfile", SqlRenameProfile},
    {"SqlUpdateQueryText", SqlUpdateQueryText},
    {"SqlUpdateLinkText", SqlUpdateLinkText},
    {"SqlMoveClient", SqlMoveClient},
    {"SqlMoveTemplate", SqlMoveTemplate},
    {"SqlMoveQuery", SqlMoveQuery},
    {"SqlMoveLink", SqlMoveLink},
    {"SqlCreateTable", SqlCreateTable},
    {"SqlAddConstraint", SqlAddConstraint},
    {"SqlDropConstraint", SqlDropConstraint},
    {"SqlAddColumn", SqlAddColumn},
    {"SqlAlterColumn", SqlAlterColumn},
    {"SqlDropColumn", SqlDropColumn},
    {"SqlCopyColumn", SqlCopyColumn},
    {"SqlCopyTable", SqlCopyTable},
    {"SqlDropOldTable", SqlDropOldTable},
    {"SqlDropTable", SqlDropTable},
    {"SqlSelectValue", SqlSelectValue},
    {"SqlInsertValue", SqlInsertValue},
    {"SqlUpdateValue", SqlUpdateValue},
    {"SqlUpdateTitle", SqlUpdateTitle},
    {"SqlSelectOrder", SqlSelectOrder},
    {"SqlUpdateOrder", SqlUpdateOrder},
    {"SqlSelectOrderBefore", SqlSelectOrderBefore},
    {"SqlSelectOrderAfter", SqlSelectOrderAfter},
    {"SqlSelectLinkRows", SqlSelectLinkRows},
    {"SqlSelectQueryForChoices", SqlSelectQueryForChoices},
    {"SqlSelectLinkForChoices", SqlSelectLinkForChoices},
    {"SqlSelectChoice", SqlSelectChoice},
    {"SqlInsertChoice", SqlInsertChoice},
    {"SqlUpdateChoice", SqlUpdateChoice},
    {"SqlSelectFieldLink", SqlSelectFieldLink},
};
// Worked out here because the header declares the array without a length, where sizeof cannot be
// used.
const int kCatalogueSize = int(sizeof(kCatalogue) / sizeof(kCatalogue[0]));

} // namespace archive
