#pragma once
// The session clipboard on Wayland, spoken in the protocol itself over Qt's
// connection: a client is told the selection only while it has the keyboard
// focus, and the compositor takes a new selection only with the serial of one
// of the client's recent input events, which Qt's own clipboard never keeps from
// a focus. A one-pixel window is shown for the focus; this program's own
// keyboard, on an event queue of its own, hears its serial, and its own data
// device sets the selection with it. The selection is read through Qt's: the
// compositor answers only the last offer it made, which is Qt's.

#include "clipboard_helper/session_clipboard.h"

#include <QRasterWindow>
#include <QTimer>

#include <cstdint>

struct wl_data_device;
struct wl_data_device_manager;
struct wl_data_source;
struct wl_display;
struct wl_event_queue;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;

namespace clipboard_helper {

class WaylandClipboard : public SessionClipboard {
    Q_OBJECT
public:
    WaylandClipboard();
    ~WaylandClipboard() override;
    WaylandClipboard(const WaylandClipboard&) = delete;
    WaylandClipboard& operator=(const WaylandClipboard&) = delete;

    // Whether the compositor offers a seat and a clipboard at all.
    [[nodiscard]] bool usable() const { return seat_ && manager_ && device_; }

    void whenReachable(std::function<void()> then) override;
    void release() override;
    [[nodiscard]] ClipboardContent content() override;
    void offer(const ClipboardContent& content) override;
    [[nodiscard]] bool owns() const override { return source_ != nullptr; }

    // The protocol's events, from the listeners.
    void global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void focusEntered(std::uint32_t serial);
    void focusLeft() { focused_ = false; }
    void sendRequested(const char* type, int fd);
    void sourceCancelled(wl_data_source* source);

private:
    void dispatch();
    void settle();
    void arrive();

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_data_device_manager* manager_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_data_device* device_ = nullptr;
    wl_data_source* source_ = nullptr; // ours, while the compositor has not cancelled it
    ClipboardContent offered_;          // what source_ offers
    std::uint32_t serial_ = 0; // of the last focus
    bool focused_ = false;
    bool told_ = false; // the selection came since the window was shown
    std::function<void()> then_;
    QRasterWindow window_;
    QTimer pump_;
    QTimer patience_;
};

} // namespace clipboard_helper
