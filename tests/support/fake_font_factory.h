#pragma once
// Platform fonts as tests see them: a font is the record it was made from, at 96 dots per inch.
// Every record asked for is logged, and any one attempt can be made to fail.

#include <memory>
#include <vector>

#include "platform/font_record.h"

class FakeFontFactory : public FontFactory {
  public:
    struct FakeFont : Font {
        explicit FakeFont(const LogFont& r) : record(r) {}
        LogFont record;
    };

    std::unique_ptr<Font> CreateFontIndirect(const LogFont& record) override {
        requested.push_back(record);
        if (failingAttempt == static_cast<int>(requested.size())) {
            return nullptr;
        }
        return std::make_unique<FakeFont>(record);
    }
    LogFont RecordOf(const Font& font) const override {
        return static_cast<const FakeFont&>(font).record;
    }
    int ScreenDpiY() const override { return 96; }

    void FailNextAttempt() { failingAttempt = static_cast<int>(requested.size()) + 1; }

    std::vector<LogFont> requested;
    int failingAttempt = 0;  // counted in `requested`, from 1; 0: none fails
};
