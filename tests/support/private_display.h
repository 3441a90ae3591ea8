#pragma once
// A private display for tests of the session's clipboard, started on a free
// display number and ended with the object: an Xvfb, and for Wayland a weston
// inside it (its x11 back-end has the keyboard that a Wayland clipboard needs).
// The clipboard is read and written with the user's own tools: xclip on X11,
// wl-paste and wl-copy on Wayland.

#include <QByteArray>
#include <QMetaType>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

enum class DisplayKind { X11, Wayland };

class PrivateDisplay {
public:
    explicit PrivateDisplay(DisplayKind kind);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Why the display could not be started; empty once it runs.
    [[nodiscard]] const QString& problem() const { return problem_; }
    // The environment of this display's clients, naming no other display.
    [[nodiscard]] QProcessEnvironment environment() const;

    // The clipboard's content as `type`; nothing when the clipboard offers none.
    [[nodiscard]] std::optional<QByteArray> paste(const QString& type = "text/plain") const;
    // The types the clipboard's owner offers.
    [[nodiscard]] QStringList offeredTypes() const;
    // Copies `text` as a user does.
    [[nodiscard]] bool copy(const QByteArray& text) const;

private:
    // Runs a clipboard tool to its end; its standard output, or nothing when it failed.
    [[nodiscard]] std::optional<QByteArray> tool(const QString& program, const QStringList& arguments,
                                                 const QByteArray& input = {}) const;

    DisplayKind kind_;
    QTemporaryDir runtime_;
    QProcess xvfb_;
    QProcess weston_;
    QString display_;
    QString socket_;
    QString problem_;
};

Q_DECLARE_METATYPE(DisplayKind)
