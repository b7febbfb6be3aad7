#pragma once

class QWidget;

// The entry of the application logic that the runner calls after it has
// created the main window. `host` is the window's content area; the
// application builds its root screen inside it. `argv` holds the arguments
// after the program name as UTF-8 (an argument that was not valid text is
// empty). Returns true when the application is up.
extern "C" bool lumbrisk_app_main(QWidget* host, int argc, const char* const* argv);

using LumbriskAppMain = bool (*)(QWidget*, int, const char* const*);
