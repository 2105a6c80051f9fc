#include "appearance.hpp"

#include <gio/gio.h>

#include <cstring>
#include <string>

namespace rq {
namespace {

struct appearance_state {
    GtkCssProvider* backdrop = nullptr;  // on the main window's own style context, so children keep theirs
    bool page_has_spoken = false;
    int applied = -1;  // the theme last applied: -1 none yet, 0 light, 1 dark
};

appearance_state& state() {
    static appearance_state s;
    return s;
}

// Applying a theme makes GTK load its style sheets again and restyle every widget (a third of a second at start,
// holding up the page's first frame), so the theme already shown is not applied again.
void apply(bool dark) {
    if (state().applied == int(dark)) return;
    state().applied = int(dark);
    gboolean current = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &current, nullptr);
    if (bool(current) != dark) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
    if (!state().backdrop) return;
    const std::string css = std::string("window { background-color: ") + (dark ? dark_backdrop : light_backdrop) + "; }";
    gtk_css_provider_load_from_data(state().backdrop, css.c_str(), -1, nullptr);
}

// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
void apply_color_scheme(GVariant* value) {
    if (!value || state().page_has_spoken) return;
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) apply(g_variant_get_uint32(inner) == 1);
    g_variant_unref(inner);
}

void on_setting_changed(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters, gpointer) {
    if (std::strcmp(signal, "SettingChanged") != 0) return;
    const gchar *space = nullptr, *key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    if (std::strcmp(space, "org.freedesktop.appearance") == 0 && std::strcmp(key, "color-scheme") == 0)
        apply_color_scheme(value);
    if (value) g_variant_unref(value);
}

}  // namespace

void follow_system_appearance(GtkWindow* window) {
    if (!state().backdrop) {
        state().backdrop = gtk_css_provider_new();  // lives as long as the window's style context holds it
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                       GTK_STYLE_PROVIDER(state().backdrop), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(state().backdrop);
    }
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    apply(dark);

    // Without a session bus (headless runs) there is nothing to follow; the light default stays.
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    g_dbus_proxy_new_for_bus(
        G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr, "org.freedesktop.portal.Desktop",
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", nullptr,
        +[](GObject*, GAsyncResult* res, gpointer) {
            GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(res, nullptr);
            if (!proxy) return;
            g_signal_connect(proxy, "g-signal", G_CALLBACK(on_setting_changed), nullptr);
            g_dbus_proxy_call(
                proxy, "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                +[](GObject* source, GAsyncResult* res, gpointer) {
                    GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), res, nullptr);
                    if (!reply) return;
                    GVariant* value = nullptr;
                    g_variant_get(reply, "(v)", &value);
                    apply_color_scheme(value);
                    if (value) g_variant_unref(value);
                    g_variant_unref(reply);
                },
                nullptr);
            // The proxy stays for the whole run to hear changes.
        },
        nullptr);
}

void set_app_appearance(bool dark) {
    state().page_has_spoken = true;
    apply(dark);
}

}  // namespace rq
