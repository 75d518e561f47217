#pragma once
// The main frame's fixed texts and its status bar.

#include <string_view>

#include "resources/resource_ids.h"

// The frame title; the caption is the document's title, " - ", then this.
inline constexpr std::string_view kFrameTitle = "KrdtlUsb : Quenor KRD-TL Series USB Terminal.";

// The caption's separator between the document title and the frame title.
inline constexpr std::string_view kCaptionSeparator = " - ";

// The status bar's panes from left to right. Pane 0 is the message pane and takes the width
// the others leave; each other pane is as wide as its string (resources/strings.h) and shows
// it only while its lock key is on.
inline constexpr unsigned kStatusIndicators[] = {
    ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL,
};
