// GTK file chooser for saving: modal over the program's window, asking before it overwrites.

#include "platform/linux/glib_handles.h"
#include "platform/save_dialog.h"

#include <gtk/gtk.h>

namespace zelvo::platform {

namespace {

// The program's visible window, so the dialog stays above it and blocks it.
GtkWindow* program_window()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
            found = window;
            if (gtk_window_is_active(window))
                break;
        }
    }
    g_list_free(windows);
    return found;
}

} // namespace

std::optional<std::filesystem::path> ask_save_path(SaveFileRequest const& request)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Salvar", program_window(), GTK_FILE_CHOOSER_ACTION_SAVE,
        "_Cancelar", GTK_RESPONSE_CANCEL, "_Salvar", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, ("*." + request.filter_extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter); // the chooser takes the filter

    std::optional<std::filesystem::path> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        GCharPtr path(gtk_file_chooser_get_filename(chooser));
        if (path)
            chosen = std::filesystem::path(path.get());
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace zelvo::platform
