// A fresh main window for each test, on a fresh model, with helpers to drive it as a
// user would and to see what it shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "support/window_layout.h"
#include "ui/controls.h"
#include "ui/main_window.h"

namespace ui::testing {

using namespace mazegen::testing;

// What a message box showed, recorded while it was open.
struct SeenBox {
    bool appeared = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool applicationModal = false;
};

class WindowTest : public ::testing::Test {
  protected:
    // Makes the window, shows it and waits until it is active.
    void open() {
        form = std::make_unique<MainWindow>();
        form->setSeedSource([this] {
            ++seedsTaken;
            return nextSeed;
        });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDown() override { form.reset(); }

    template <class Control>
    Control* control(const char* name) const {
        auto* found = form->findChild<Control*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
    QLabel* label(const char* name) const { return control<QLabel>(name); }
    QPushButton* button() const { return control<QPushButton>("Button1"); }
    RadioGroup* radioGroup() const { return control<RadioGroup>("RadioGroup1"); }
    MazeView* image() const { return control<MazeView>("Image1"); }

    // A left click at `point` of the window's client area, delivered through the window
    // as the window system would, so a modal box can block it.
    void clickAt(QPoint point) const {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    }
    void clickGenerate() const { clickAt({kGenerateButton.x, kGenerateButton.y}); }
    void clickRadioItem(int index) const {
        clickAt({kFirstModeItem.x, kFirstModeItem.y + kModeItemHeight * index});
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }

    // The window as it is shown, in client coordinates.
    QImage shown() const { return form->grab().toImage(); }

    QRgb faceColour() const { return form->palette().color(QPalette::Window).rgb(); }

    // Handles the next modal message box: records it, calls `whileOpen`, then presses
    // OK. Arm it before the action that opens the box, since the box runs its own
    // event loop; if no box opens within five seconds, appeared stays false.
    void closeNextBox(std::function<void()> whileOpen = {}) {
        seenBox = {};
        boxWatch = std::make_unique<QTimer>();
        boxWatch->setInterval(5);
        auto waited = std::make_shared<int>(0);
        QObject::connect(boxWatch.get(), &QTimer::timeout, [this, waited, whileOpen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                if (++*waited > 1000)
                    boxWatch->stop();
                return;
            }
            boxWatch->stop();
            seenBox.appeared = true;
            seenBox.text = box->text();
            seenBox.title = box->windowTitle();
            seenBox.icon = box->icon();
            seenBox.buttons = box->standardButtons();
            seenBox.applicationModal = box->windowModality() == Qt::ApplicationModal;
            if (whileOpen)
                whileOpen();
            QTest::keyClick(box, Qt::Key_Return);
        });
        boxWatch->start();
    }

    std::unique_ptr<MainWindow> form;
    std::uint32_t nextSeed = 1;
    int seedsTaken = 0;
    SeenBox seenBox;
    std::unique_ptr<QTimer> boxWatch;
};

}  // namespace ui::testing
