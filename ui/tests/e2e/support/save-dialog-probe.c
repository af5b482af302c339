/* Opens the GTK save dialog the way the program's PDF export does (modal, a suggested name,
 * one "PDF" filter, asking before overwriting) and prints what the user answered:
 * "saved <path>" or "cancelled". The end-to-end tests answer it through the real X server. */
#include <gtk/gtk.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Salvar catálogo", NULL, GTK_FILE_CHOOSER_ACTION_SAVE,
        "_Cancelar", GTK_RESPONSE_CANCEL, "_Salvar", GTK_RESPONSE_ACCEPT, NULL);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, argc > 1 ? argv[1] : "catalogo.pdf");
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "PDF");
    gtk_file_filter_add_pattern(filter, "*.pdf");
    gtk_file_chooser_add_filter(chooser, filter);
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        char* path = gtk_file_chooser_get_filename(chooser);
        printf("saved %s\n", path);
        g_free(path);
    } else {
        printf("cancelled\n");
    }
    gtk_widget_destroy(dialog);
    return 0;
}
