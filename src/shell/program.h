#pragma once
// The program from its command line to its exit status: --help and --version without a
// display; one clear line and status 1 when no display can show the window; one line and
// status 2, before any window opens, for a command line it does not understand or a KRDTL_LINK
// or KRDTL_USB_ID the link library would not accept; otherwise the window until it is closed
// (status 0), or status 1 when the file named on the command line cannot be loaded.

// Runs the program for the command line `argc`/`argv` and returns its exit status. Call it
// once, from main, before any other thread exists (it sets KRDTL_LINK for --link).
int RunProgram(int argc, char** argv);
