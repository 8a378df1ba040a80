// The save dialog: GtkFileChooserNative, which is the desktop portal's dialog where one runs.
#include "host/gtk/gtk_parts.h"

#include <memory>

namespace lorva::host {
namespace {

// Holds the callback on the heap while the dialog is open; onResponse takes ownership of it.
struct Pending {
  std::function<void(std::optional<std::string>)> done;
};

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  // The unique_ptr frees the Pending after `done` has run, on every path through this function.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Even after an accept, the chooser may give no local filename; the path then stays empty,
    // just as for a cancel.
    if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = chosen;
      g_free(chosen);
    }
  }
  // The reference created by gtk_file_chooser_native_new is released here, once the dialog has
  // answered.
  g_object_unref(dialog);
  // Any response other than an accept with a filename, such as cancel or close, reaches `done` as
  // nullopt.
  pending->done(path);
}

}  // namespace

void askSavePathNative(GtkWindow* parent, const SaveRequest& request,
                       std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Salvar arquivo", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Salvar", "_Cancelar");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, request.name.c_str());
  // A filter is added only when an extension is given; for example, "pdf" becomes the pattern
  // "*.pdf" labelled with filterLabel.
  if (!request.extension.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filterLabel.c_str());
    gtk_file_filter_add_pattern(filter, ("*." + request.extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  // The Pending is allocated here and freed only in onResponse.
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), new Pending{std::move(done)});
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace lorva::host
