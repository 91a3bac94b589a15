// The profile panel of TabFields: which profiles hold the selected field.

#include "designer/databasepage.h"

#include "archive/catalogue.h"
#include "archive/engine.h"
#include "common/stringlist.h"
#include "designer/steps/profiles.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSet>

namespace dv {

void DatabasePage::BuildListProfiles(qint64 field)
{
    QScopedValueRollback<bool> updating(host().Updating, true);
    ListProfilesOld.clear();
    ListProfiles->clear();
    archive::Connection& db = host().connection();
    ListProfilesOld.append({design::kProfileAll, host().text(QStringLiteral("ProfileAll")), false});
    const archive::RowSet profiles = db.select(QString::fromLatin1(archive::SqlSelectProfiles));
    for (int p = 0; p < profiles.rowCount(); ++p) {
        const qint64 key = profiles.at(p, 0).toLongLong();
        if (key > 0)
            ListProfilesOld.append({key, profiles.at(p, 1).toString(), false});
    }
    QSet<qint64> holding;
    if (field > 0) {
        archive::ParamList params;
        params.set(QStringLiteral("ID_Field"), field);
        const archive::RowSet orders = db.select(QString::fromLatin1(archive::SqlSelectFieldProfiles), params);
        for (int o = 0; o < orders.rowCount(); ++o)
            holding.insert(orders.at(o, 0).toLongLong());
    }
    for (ProfileItem& p : ListProfilesOld) {
        p.ticked = holding.contains(p.key);
        auto* item = new QListWidgetItem(p.caption, ListProfiles);
        item->setData(Qt::UserRole, p.key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(p.ticked ? Qt::Checked : Qt::Unchecked);
    }
    ListProfiles->setCurrentRow(0);
    ListProfilesClick();
}

void DatabasePage::ListProfilesClick()
{
    QListWidgetItem* item = ListProfiles->currentItem();
    if (!item)
        return;
    QScopedValueRollback<bool> updating(host().Updating, true);
    const qint64 key = item->data(Qt::UserRole).toLongLong();
    ProfileName->setText(item->text());
    host().paramsBefore().setValue(QStringLiteral("ID_Profile"), QString::number(key));
    // Renaming, adding and removing profiles is not offered here: the list edits which profiles
    // hold the field.
    ProfileName->setReadOnly(true);
    ProfileName->setEnabled(key != design::kProfileAll);
}

} // namespace dv
