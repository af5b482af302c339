/*
 * Deleters that let std::unique_ptr own GLib handles, each releasing its handle with the matching
 * GLib free or unref call; GObjectDeleter also skips null, and the aliases give owning pointers
 * for errors, allocated strings, string vectors and key files that are released when the pointer
 * leaves scope.
 */
#pragma once

// Owners for GLib's C handles, shared by the Linux backend's files.

#include <glib-object.h>

#include <memory>

namespace zelvo::platform {

struct GObjectDeleter {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GCharDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GCharPtr = std::unique_ptr<gchar, GCharDeleter>;

struct GStrvDeleter {
    void operator()(gchar** list) const { g_strfreev(list); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvDeleter>;

struct GKeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileDeleter>;

} // namespace zelvo::platform
