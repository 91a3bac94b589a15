#pragma once

// Small helpers the DB page's sub-pages share.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QStringList>

namespace dv::designwidgets {

// A group box of that caption holding the one control.
inline QGroupBox* group(const QString& caption, const char* name, QWidget* content)
{
    auto* box = new QGroupBox(caption);
    if (name)
        box->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(content, 1);
    return box;
}

// An editor with its name and the tag that selects its change mark.
template <class W> W* named(W* w, const char* name, int tag)
{
    w->setObjectName(QLatin1String(name));
    w->setProperty("Tag", tag);
    return w;
}

// base followed by the smallest number from 1 that makes a name none of taken has, in any case.
inline QString uniqueName(const QString& base, const QStringList& taken)
{
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

} // namespace dv::designwidgets
