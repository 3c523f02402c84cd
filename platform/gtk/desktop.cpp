// Messages, questions, the splash window and the browser on the GTK 4 desktop.
#include <cstdlib>
#include <iostream>
#include <optional>

#include "platform/gtk/gtk_desktop.h"
#include "platform/platform.h"
#include "platform/posix/desktop_journal.h"

namespace platform {

namespace gtk {

namespace {

GtkWindow* the_dialog_owner = nullptr;
GtkWindow* the_acting_window = nullptr;
GtkWidget* the_splash = nullptr;
guint the_splash_timer = 0;
std::function<void()> the_timer_handler;

// Shows a modal message box and waits for its answer: the response id, or
// GTK_RESPONSE_DELETE_EVENT when it was closed otherwise (Escape, the close box).
int run_message_box(GtkMessageType type, const std::string& message,
                    std::initializer_list<std::pair<const char*, int>> buttons) {
    // The messages break their lines as Windows message boxes do ("\r").
    std::string text;
    for (std::size_t at = 0; at < message.size(); ++at) {
        if (message[at] != '\r') text += message[at];
        else if (at + 1 >= message.size() || message[at + 1] != '\n') text += '\n';
    }
    // Also on standard error, which the desktop keeps in the session's log.
    std::cerr << "Reelrun: " << text << '\n';
    // Over the form that asks, or over the splash while no form is open.
    GtkWindow* owner = dialog_owner();
    if (owner == nullptr && the_splash != nullptr && gtk_widget_get_visible(the_splash))
        owner = GTK_WINDOW(the_splash);
    GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_NONE, "%s", shown_text(text).c_str());
    // A long path has no blank to break at: it breaks anywhere, so the box fits the screen.
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    for (GtkWidget* child = gtk_widget_get_first_child(area); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (!GTK_IS_LABEL(child)) continue;
        gtk_label_set_wrap_mode(GTK_LABEL(child), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(GTK_LABEL(child), 80);
        // A hyphen at the break would read as part of the path.
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        gtk_label_set_attributes(GTK_LABEL(child), attributes);
        pango_attr_list_unref(attributes);
    }
    gtk_window_set_title(GTK_WINDOW(box), "Reelrun");
    for (const auto& [label, response] : buttons)
        gtk_dialog_add_button(GTK_DIALOG(box), label, response);
    gtk_dialog_set_default_response(GTK_DIALOG(box), buttons.begin()->second);
    std::optional<int> answer;
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                         *static_cast<std::optional<int>*>(data) = response;
                     }),
                     &answer);
    gtk_window_present(GTK_WINDOW(box));
    while (!answer) handle_events(true);
    gtk_window_destroy(GTK_WINDOW(box));
    return *answer;
}

}  // namespace

std::string shown_text(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    char* shown = g_filename_display_name(text.c_str());
    std::string result = shown;
    g_free(shown);
    return result;
}

void run_guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const ProgramEnd& end) {
        std::exit(end.status);
    } catch (const std::exception& failure) {
        const std::string text = std::string("Run-time error: ") + failure.what();
        std::cerr << "Reelrun: " << text << '\n';
        run_message_box(GTK_MESSAGE_ERROR, text, {{"_OK", GTK_RESPONSE_OK}});
        std::exit(1);
    }
}

GtkWindow* dialog_owner() {
    return the_acting_window != nullptr ? the_acting_window : the_dialog_owner;
}
void set_dialog_owner(GtkWindow* owner) { the_dialog_owner = owner; }

ActingWindow::ActingWindow(GtkWindow* window) : before_(the_acting_window) {
    the_acting_window = window;
}
ActingWindow::~ActingWindow() { the_acting_window = before_; }

void forget_window(GtkWindow* window) {
    if (the_dialog_owner == window) the_dialog_owner = nullptr;
    // A handler that closed its own window opens the rest over the main form.
    if (the_acting_window == window) the_acting_window = nullptr;
}

void handle_events(bool block) {
    if (block) {
        g_main_context_iteration(nullptr, TRUE);
        return;
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void create_splash_window(const std::string& support_folder, std::function<void()> on_timer) {
    the_timer_handler = std::move(on_timer);
    the_splash = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(the_splash), "Reelrun");
    gtk_window_set_decorated(GTK_WINDOW(the_splash), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(the_splash), FALSE);
    GtkWidget* picture = gtk_picture_new_for_filename(
        (support_folder + separator() + "data" + separator() + "splash.bmp").c_str());
    gtk_picture_set_can_shrink(GTK_PICTURE(picture), FALSE);
    gtk_window_set_child(GTK_WINDOW(the_splash), picture);
    // The busy pointer over it, as over the Windows splash.
    gtk_widget_set_cursor_from_name(the_splash, "wait");
}

void show_splash_window() {
    if (the_splash != nullptr) gtk_window_present(GTK_WINDOW(the_splash));
}

}  // namespace gtk

void show_message(const std::string& text) {
    gtk::run_message_box(GTK_MESSAGE_INFO, text, {{"_OK", GTK_RESPONSE_OK}});
}

Answer ask_yes_no_cancel(const std::string& text) {
    const int answer = gtk::run_message_box(
        GTK_MESSAGE_QUESTION, text,
        {{"_Yes", GTK_RESPONSE_YES}, {"_No", GTK_RESPONSE_NO}, {"_Cancel", GTK_RESPONSE_CANCEL}});
    if (answer == GTK_RESPONSE_YES) return Answer::Yes;
    if (answer == GTK_RESPONSE_NO) return Answer::No;
    return Answer::Cancel;
}

bool ask_yes_no(const std::string& text) {
    return gtk::run_message_box(GTK_MESSAGE_QUESTION, text,
                                {{"_Yes", GTK_RESPONSE_YES}, {"_No", GTK_RESPONSE_NO}}) ==
           GTK_RESPONSE_YES;
}

// GTK 4 leaves the stacking of windows to the window manager: the splash is shown above the
// windows it opens with, as a new window is.
void splash_make_topmost() {}

void splash_hide() {
    if (gtk::the_splash != nullptr) gtk_widget_set_visible(gtk::the_splash, FALSE);
}

void splash_set_timer(int milliseconds) {
    if (gtk::the_splash_timer != 0) g_source_remove(gtk::the_splash_timer);
    gtk::the_splash_timer = 0;
    if (milliseconds <= 0) return;
    gtk::the_splash_timer = g_timeout_add(
        static_cast<guint>(milliseconds), +[](gpointer) -> gboolean {
            gtk::run_guarded([] { gtk::the_timer_handler(); });
            return G_SOURCE_CONTINUE;
        },
        nullptr);
}

void open_url(const std::string& url) {
    gtk_show_uri(gtk::dialog_owner(), url.c_str(), GDK_CURRENT_TIME);
}

void show_in_folder(const std::string& path) {
    // The folder itself: file managers differ in how (and whether) they select a file.
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos || cut == 0 ? "/" : path.substr(0, cut);
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (uri == nullptr) return;
    posix::desktop_journal().push_back("show in folder " + path);
    gtk_show_uri(gtk::dialog_owner(), uri, GDK_CURRENT_TIME);
    g_free(uri);
}

}  // namespace platform
