#pragma once
// Dragged data as the terminal view takes it.

#include <QMimeData>

#include "terminal/terminal_view.h"

// The dragged data as the view sees it: a file list when every URL in it is a local file; no
// file list for null data, data without URLs, or a URL that is not a local file.
DropData DropDataOf(const QMimeData* data);
