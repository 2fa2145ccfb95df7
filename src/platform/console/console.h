// The program's terminal. On Windows varnel-installer is a windowed (GUI-subsystem) program,
// so Explorer starts it without a console window; started from a terminal it joins that
// terminal's console, so the text mode, --help, --version-json and error lines appear there.
// On Linux the standard streams are the terminal's already and nothing is done.
#pragma once

#include <string_view>

namespace vrn::platform {

// Joins the console of the process that started this one, when it has one, and gives each
// standard stream that has no handle of its own (none was inherited) that console's input or
// output. Handles inherited as files, pipes or a console stay as they are. On Windows it also
// gives standard output a buffer (the C runtime leaves it unbuffered on a console), so what
// is written there goes out when it is flushed. Call it first thing in main, before anything
// is read or written.
void attach_parent_console();

// Leaves the console joined by attach_parent_console(), before the window opens: the window
// then lives on as one started from Explorer, which the terminal's Ctrl+C, Ctrl+Break and
// closing do not end (the shell does not wait for a windowed program, so the user is back at
// its prompt). The terminal gets its code pages back; the standard streams that were the
// console's reach nobody from here on (later error texts come up in a message box), those
// inherited as files or pipes stay. Nothing happens when no console was joined.
void detach_console();

// Writes an error text to standard error and flushes it. When standard error reaches nobody
// (a windowed program started without a console, its error output not redirected), the text
// is shown in a message box instead; an empty text shows nothing.
void write_error_text(std::string_view text);

// For the answers that end a run with text for standard output (--help, --version): when
// standard output reaches nobody, as above, shows the text in a message box and returns true;
// otherwise returns false and the caller writes it.
bool show_output_text_without_console(std::string_view text);

}  // namespace vrn::platform
