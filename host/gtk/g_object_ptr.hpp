/*
 * Gives std::unique_ptr deleters for GLib objects, g_malloc memory, string vectors and errors, so
 * each is released once when its owner goes out of scope.
 */
#pragma once
// Owning pointers for GLib objects and allocations.

#include <glib-object.h>

#include <memory>

namespace rq {

struct g_object_unref_deleter {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using g_object_ptr = std::unique_ptr<T, g_object_unref_deleter>;

struct g_free_deleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using g_string_ptr = std::unique_ptr<gchar, g_free_deleter>;

// g_strfreev frees each string and then the NULL-terminated array that holds them.
struct g_strfreev_deleter {
    void operator()(gchar** list) const { g_strfreev(list); }
};
using g_strv_ptr = std::unique_ptr<gchar*, g_strfreev_deleter>;

struct g_error_deleter {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};
using g_error_ptr = std::unique_ptr<GError, g_error_deleter>;

}  // namespace rq
