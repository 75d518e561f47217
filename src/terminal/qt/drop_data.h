#pragma once
// Dragged data as the terminal view takes it.

#include <QMimeData>

#include "terminal/terminal_view.h"

// The dragged data as the view sees it: a file list when every URL in it names a file of this
// machine, each as its absolute path. No file list for null data, data without URLs, or a URL
// that is not a file URL, names a file of another host, or whose path is not absolute (it would
// be taken relative to wherever the program runs) or holds a NUL (the system would read only
// the path before it, another file's).
DropData DropDataOf(const QMimeData* data);
