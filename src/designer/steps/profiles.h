#pragma once

// Steps on profiles: the named selections of fields for the client data sheet.

#include "archive/engine.h"

namespace dv::design {

// The profile "All" (key 0) holds every field.
inline constexpr qint64 kProfileAll = 0;

// Returns the new profile's key. Profile names may repeat.
qint64 addProfile(archive::Connection& db, const QString& name);

// A profile other than "All" gets a new name, or goes with its fields' entries.
void renameProfile(archive::Connection& db, qint64 profile, const QString& name);
void dropProfile(archive::Connection& db, qint64 profile);

// Appends the field at the end of the profile, its name as title; or takes it out.
void setFieldInProfile(archive::Connection& db, qint64 profile, qint64 field, bool in);

} // namespace dv::design
