#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <string>

namespace ui {

// The application's title for a program whose file is called `fileName`: the name up
// to its first period, its first character as it is and every later one in lower
// case ("MAZEGEN.EXE" gives "Mazegen", "mazegen" stays "mazegen").
QString applicationTitle(const QString& fileName);

// A settings text typed in the window as the engine takes it: UTF-8, each U+0000 (a
// pasted NUL) replaced by U+2400 SYMBOL FOR NULL. The engine quotes the text in its
// message, which an error carries as a C string that would end at the NUL; neither
// character is part of any integer, so the conversion fails exactly as before.
std::string engineText(const QString& text);

// The application object. An error that leaves one of the window's handlers is shown
// to the user here and the program goes on. The handlers are run through guarded(),
// which catches before the exception reaches any Qt code: Qt Gui and Widgets are not
// built to unwind, and an exception passing through them leaks or breaks their state.
// notify() is the last resort for any other event handler, so that nothing escapes
// into Qt's event loop.
class Application : public QApplication {
  public:
    // Reads Qt's own command-line options and nothing else.
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows `error` in a modal message box: a stop icon, an OK button, the error's
    // message followed by a period, and applicationTitle() of the program's file as the
    // caption. Every other window ignores input until the box is closed. Returns when
    // it is closed. Needs a QApplication (any, not only this class).
    static void showError(const std::exception& error);

    // Runs `handler`; a std::exception it throws goes to showError.
    template <class Handler>
    static void guarded(Handler&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            showError(error);
        }
    }
};

}  // namespace ui
