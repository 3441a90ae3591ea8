#pragma once
// The session clipboard through Qt's own, on X11: there any client may read and
// take it at any time.

#include "clipboard_helper/session_clipboard.h"

namespace clipboard_helper {

// What Qt's clipboard offers now.
[[nodiscard]] ClipboardContent qtClipboardContent();

class QtClipboard : public SessionClipboard {
    Q_OBJECT
public:
    QtClipboard();
    void whenReachable(std::function<void()> then) override { then(); }
    void release() override {}
    [[nodiscard]] ClipboardContent content() override { return qtClipboardContent(); }
    void offer(const ClipboardContent& content) override;
    [[nodiscard]] bool owns() const override;
};

} // namespace clipboard_helper
