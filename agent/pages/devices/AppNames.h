#pragma once
// The names an application goes by: its bundle's base name, and the names
// under which the shipped default settings of an application are found.

#include <QString>

namespace quill::pages {

// The last path component, cut before its last ".".
QString BundleBaseName(const QString &path);
// The defaults name a new application's profile is copied from.
QString DefaultSettingsName(const QString &name);
// The defaults name a pen page falls back to (also the remote pages').
QString ConfigSettingsName(const QString &name);

} // namespace quill::pages
