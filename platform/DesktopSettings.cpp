#include "platform/DesktopSettings.h"

#include <QFile>

#ifdef QUILLMERE_HAVE_GIO
// GLib names a structure member "signals", a word Qt takes for itself.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#endif

namespace quill::platform {

namespace {

constexpr char kMouseSchema[] = "org.gnome.desktop.peripherals.mouse";
constexpr char kNaturalScroll[] = "natural-scroll";

#ifdef QUILLMERE_HAVE_GIO
// The settings of the mouse schema from `source`, or null when the source
// lacks the schema or its key. The caller owns the result.
GSettings *mouseSettings(GSettingsSchemaSource *source)
{
    if (!source)
        return nullptr;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, kMouseSchema, TRUE);
    if (!schema)
        return nullptr;
    GSettings *settings = nullptr;
    if (g_settings_schema_has_key(schema, kNaturalScroll))
        settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}
#endif

} // namespace

bool desktopNaturalScrolling()
{
#ifdef QUILLMERE_HAVE_GIO
    // Looked up once: the schemas installed do not change while a program
    // runs, the values do and are read at every call.
    static GSettings *settings = mouseSettings(g_settings_schema_source_get_default());
    return settings && g_settings_get_boolean(settings, kNaturalScroll);
#else
    return false;
#endif
}

bool naturalScrollingFromSchemas(const QString &schemaDir)
{
#ifdef QUILLMERE_HAVE_GIO
    GError *error = nullptr;
    GSettingsSchemaSource *source =
        g_settings_schema_source_new_from_directory(QFile::encodeName(schemaDir).constData(), nullptr, FALSE, &error);
    g_clear_error(&error);
    if (!source)
        return false;
    GSettings *settings = mouseSettings(source);
    const bool natural = settings && g_settings_get_boolean(settings, kNaturalScroll);
    if (settings)
        g_object_unref(settings);
    g_settings_schema_source_unref(source);
    return natural;
#else
    Q_UNUSED(schemaDir);
    return false;
#endif
}

} // namespace quill::platform
