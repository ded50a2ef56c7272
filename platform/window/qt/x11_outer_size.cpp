#include "x11_outer_size.hpp"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <xcb/xcb.h>

namespace tinkerloom::platform {

namespace {

// How long the window waits, before it is shown, for a window manager that has promised to
// tell its frame's extents. One that tells them later is heard all the same.
constexpr std::chrono::milliseconds frameExtentsWait{1000};

// Field order matters: readFrameExtents fills this by position, in the order the property stores
// its values.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The 0 passed for only_if_exists makes the server create a missing atom, so XCB_ATOM_NONE comes
// back only when the request itself fails.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Asks the server directly, so it works without the event loop running. Nothing is returned unless
// the property holds exactly four 32-bit values, 16 bytes; an unset property has format 0 and
// fails that test.
std::optional<FrameExtents> readFrameExtents(xcb_connection_t* connection, xcb_window_t window,
                                             xcb_atom_t frameExtents) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, frameExtents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    std::optional<FrameExtents> extents;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        extents = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                               static_cast<int>(values[2]), static_cast<int>(values[3])};
    }
    std::free(reply);
    return extents;
}

// Whether the window manager lists `wanted` among what it supports (_NET_SUPPORTED on the root).
bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t supported,
                           xcb_atom_t wanted) {
    // The length is counted in 32-bit units, so up to 4096 atoms are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value's length is in bytes: 240 bytes make 60 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int index = 0; index < count && !found; ++index) {
            found = atoms[index] == wanted;
        }
    }
    std::free(reply);
    return found;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = reply != nullptr ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return root;
}

} // namespace

class X11OuterSize::Keeper final : public QAbstractNativeEventFilter {
public:
    Keeper(QWidget& window, QRect outerGeometry, xcb_connection_t* connection)
        : window_(window), outer_(outerGeometry), connection_(connection),
          id_(static_cast<xcb_window_t>(window.winId())),
          frameExtents_(internAtom(connection, "_NET_FRAME_EXTENTS")) {
        askForFrameExtents();
        applied_ = window_.geometry();
        apply(); // extents told before the filter was in place
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Keeper() override {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if ((!keepingSize_ && !keepingPlace_) || eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == id_ && notify->atom == frameExtents_) {
            apply();
        }
        return false;
    }

private:
    // _NET_REQUEST_FRAME_EXTENTS: a window manager that supports it sets the extents on a
    // window that is not mapped yet, so that the window is mapped at its final size.
    void askForFrameExtents() {
        const xcb_window_t root = rootOf(connection_, id_);
        const xcb_atom_t request = internAtom(connection_, "_NET_REQUEST_FRAME_EXTENTS");
        // Leaving here skips the wait below, which would otherwise run to its full length for an
        // answer that was never promised.
        if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE ||
            !windowManagerSupports(connection_, root, internAtom(connection_, "_NET_SUPPORTED"),
                                   request)) {
            return;
        }
        xcb_client_message_event_t ask{};
        ask.response_type = XCB_CLIENT_MESSAGE;
        ask.format = 32;
        ask.window = id_;
        ask.type = request;
        xcb_send_event(connection_, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ask));
        xcb_flush(connection_);
        const auto deadline = std::chrono::steady_clock::now() + frameExtentsWait;
        // Blocks the calling thread, and ends at once if the extents are already set.
        while (!readFrameExtents(connection_, id_, frameExtents_) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Sizes the window so that it and its frame make the outer size, while it still has the
    // size given last, and places it inside the frame whose corner is the outer place, while it
    // is still where it was put last; a window the user (or the window manager, by rules of its
    // own) has resized or moved is left alone from then on in that respect. The window's
    // geometry excludes the frame: Qt sets it as is, and the window manager keeps the window
    // there and puts the frame around it.
    void apply() {
        const QRect now = window_.geometry();
        keepingSize_ = keepingSize_ && now.size() == applied_.size();
        keepingPlace_ = keepingPlace_ && now.topLeft() == applied_.topLeft();
        const std::optional<FrameExtents> extents =
            readFrameExtents(connection_, id_, frameExtents_);
        if (!extents) {
            return;
        }
        QRect wanted = now;
        if (keepingSize_) {
            wanted.setSize(QSize(outer_.width() - extents->left - extents->right,
                                 outer_.height() - extents->top - extents->bottom));
        }
        if (keepingPlace_) {
            wanted.moveTopLeft(outer_.topLeft() + QPoint(extents->left, extents->top));
        }
        if (wanted == now || wanted.width() <= 0 || wanted.height() <= 0) {
            return;
        }
        window_.setGeometry(wanted);
        applied_ = wanted;
    }

    QWidget& window_;
    const QRect outer_;
    xcb_connection_t* const connection_;
    const xcb_window_t id_;
    const xcb_atom_t frameExtents_;
    QRect applied_;
    bool keepingSize_ = true;
    bool keepingPlace_ = true;
};

X11OuterSize::X11OuterSize(QWidget& window, QRect outerGeometry) {
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr) {
        keeper_ = std::make_unique<Keeper>(window, outerGeometry, x11->connection());
    }
}

// Defined here because destroying keeper_ needs the complete Keeper type.
X11OuterSize::~X11OuterSize() = default;

// Stays true even after the Keeper has stopped holding the size.
bool X11OuterSize::active() const {
    return keeper_ != nullptr;
}

} // namespace tinkerloom::platform
