/*
 * Sets the Wayland clipboard through a data device of its own on Qt's connection, while reading
 * goes through Qt's clipboard. The constructor binds the seat and the data device manager on a
 * private event queue, which a timer serves. whenReachable() shows a tiny window to gain the
 * keyboard focus, and the stored callback runs once the focus and Qt's clipboard change have both
 * come, or the wait has run out. offer() uses the serial of the last focus event, and paste
 * requests are then answered from offered_ until the source is cancelled.
 */
#include "clipboard_helper/wayland_clipboard.h"

#include "clipboard_helper/qt_clipboard.h"
#include "files/file_access.h"

#include <QClipboard>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace clipboard_helper {

namespace {

// Long enough for a busy compositor to focus a new window; past it the clipboard is used as it is.
constexpr auto focusPatience = std::chrono::seconds(3);
// How often this program's own event queue is served.
constexpr auto pumpInterval = std::chrono::milliseconds(20);

// The pointer is the `this` given when each listener is added.
WaylandClipboard* self(void* data) { return static_cast<WaylandClipboard*>(data); }

const wl_registry_listener registryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        self(data)->global(registry, name, interface, version);
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

// The entries follow the protocol's event order. The keymap's descriptor belongs to the receiver,
// so without the close each keymap event would leak one.
const wl_keyboard_listener keyboardListener = {
    [](void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) { ::close(fd); },
    [](void* data, wl_keyboard*, std::uint32_t serial, wl_surface*, wl_array*) { self(data)->focusEntered(serial); },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { self(data)->focusLeft(); },
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// This device's offers are never read (Qt's are), so they are let go at once.
void dropOffer(wl_data_offer* offer)
{
    // A selection event carries a null offer when the clipboard is empty.
    if (offer)
        wl_data_offer_destroy(offer);
}

const wl_data_device_listener deviceListener = {
    [](void*, wl_data_device*, wl_data_offer*) {},
    [](void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
        dropOffer(offer);
    },
    [](void*, wl_data_device*) {},
    [](void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_data_device*) {},
    [](void*, wl_data_device*, wl_data_offer* offer) { dropOffer(offer); },
};

const wl_data_source_listener sourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void* data, wl_data_source*, const char* type, int fd) { self(data)->sendRequested(type, fd); },
    [](void* data, wl_data_source* source) { self(data)->sourceCancelled(source); },
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, std::uint32_t) {},
};

const wl_seat_listener seatListener = {
    [](void*, wl_seat*, std::uint32_t) {},
    [](void*, wl_seat*, const char*) {},
};

} // namespace

WaylandClipboard::WaylandClipboard()
{
    display_ = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    // Without a connection nothing below is set up, and the destructor returns on the same test.
    if (!display_)
        return;
    // Qt's reader queues this program's events here; only this program dispatches them.
    queue_ = wl_display_create_queue(display_);
    // Objects made through the wrapper start on its queue, and pass that queue on to what is made
    // from them. Setting the queue on the display itself would affect Qt's use of it.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry_, &registryListener, this);
    // Waits for the announced globals, so that global() has filled seat_ and manager_ before they
    // are tested.
    wl_display_roundtrip_queue(display_, queue_);
    if (seat_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    }
    if (seat_ && manager_) {
        device_ = wl_data_device_manager_get_data_device(manager_, seat_);
        wl_data_device_add_listener(device_, &deviceListener, this);
    }
    wl_display_roundtrip_queue(display_, queue_);

    window_.setFlag(Qt::FramelessWindowHint);
    window_.resize(1, 1);
    // Without this timer the focus would go unnoticed and paste requests would stay unanswered in
    // the queue.
    pump_.setInterval(pumpInterval);
    connect(&pump_, &QTimer::timeout, this, &WaylandClipboard::dispatch);
    pump_.start();
    // Qt's data device is told the selection with the focus.
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // Once set, this holds until whenReachable() clears it; changes of other modes do not
        // count.
        told_ = told_ || mode == QClipboard::Clipboard;
        settle();
    });
    patience_.setSingleShot(true);
    patience_.setInterval(focusPatience);
    // A compositor that gives no focus thus delays the callback by three seconds instead of
    // blocking it.
    connect(&patience_, &QTimer::timeout, this, &WaylandClipboard::arrive);
}

WaylandClipboard::~WaylandClipboard()
{
    if (!display_)
        return;
    if (source_)
        wl_data_source_destroy(source_);
    if (device_)
        wl_data_device_destroy(device_);
    if (keyboard_)
        wl_keyboard_destroy(keyboard_);
    if (manager_)
        wl_data_device_manager_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    // The destroy requests are only buffered until this flush; the queue goes after the objects
    // attached to it.
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

void WaylandClipboard::global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    if (!seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
        // A bind may not ask for more than the compositor offers: a seat announced at version 9 is
        // bound at 5, one at version 3 stays at 3.
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5U)));
        wl_seat_add_listener(seat_, &seatListener, this);
    } else if (!manager_ && std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        manager_ = static_cast<wl_data_device_manager*>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, std::min(version, 3U)));
    }
}

void WaylandClipboard::whenReachable(std::function<void()> then)
{
    // A call made while an earlier one still waits replaces its callback.
    then_ = std::move(then);
    // Both signs are cleared before the window is shown, so that those of an earlier round cannot
    // complete this one.
    focused_ = false;
    told_ = false;
    window_.show();
    window_.requestActivate();
    patience_.start();
}

void WaylandClipboard::release() { window_.hide(); }

void WaylandClipboard::focusEntered(std::uint32_t serial)
{
    // Kept for offer(): setting the selection takes the serial of an input event.
    serial_ = serial;
    focused_ = true;
    settle();
}

ClipboardContent WaylandClipboard::content() { return qtClipboardContent(); }

void WaylandClipboard::offer(const ClipboardContent& content)
{
    // The old source outlives the request that sets the new selection; destroyed earlier, it would
    // leave the clipboard empty in between.
    wl_data_source* previous = std::exchange(source_, nullptr);
    if (!content.isEmpty()) {
        source_ = wl_data_device_manager_create_data_source(manager_);
        wl_data_source_add_listener(source_, &sourceListener, this);
        for (const auto& [type, bytes] : content)
            wl_data_source_offer(source_, type.toUtf8().constData());
    }
    offered_ = content;
    // With empty content source_ is null here, which unsets the selection.
    wl_data_device_set_selection(device_, source_, serial_);
    if (previous)
        wl_data_source_destroy(previous);
    wl_display_flush(display_);
}

void WaylandClipboard::sendRequested(const char* type, int fd)
{
    const QString wanted = QString::fromUtf8(type);
    const auto found = std::find_if(offered_.cbegin(), offered_.cend(),
                                    [&](const auto& entry) { return entry.first == wanted; });
    // A type that was not offered gets no bytes: its descriptor is just closed.
    if (found != offered_.cend()) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Not checked: a reader gone before the end has what it asked for.
        static_cast<void>(vault::writeAll(fd, std::string_view(found->second.constData(),
                                                               static_cast<std::size_t>(found->second.size()))));
    }
    ::close(fd);
}

void WaylandClipboard::sourceCancelled(wl_data_source* source)
{
    wl_data_source_destroy(source);
    // Only the loss of the current source is reported.
    if (source != source_)
        return;
    // Cleared before the signal, so that neither a slot calling offer() nor the destructor
    // destroys the source again.
    source_ = nullptr;
    emit lost();
}

void WaylandClipboard::dispatch()
{
    // Handles only events already read from the connection, so it does not block the event loop.
    wl_display_dispatch_queue_pending(display_, queue_);
    wl_display_flush(display_);
}

void WaylandClipboard::settle()
{
    // The two signs may come in either order; whichever is second runs the callback.
    if (focused_ && told_)
        arrive();
}

void WaylandClipboard::arrive()
{
    patience_.stop();
    // then_ is emptied before the call, so a later sign cannot run it twice and the callback may
    // itself call whenReachable().
    if (const auto then = std::exchange(then_, nullptr))
        then();
}

} // namespace clipboard_helper
