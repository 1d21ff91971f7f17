#pragma once

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "maze/direction.h"
#include "ui/controls.h"

namespace ui {

// The font every control uses: "MS Sans Serif" 11 pixels high where it is installed.
// Elsewhere Liberation Sans, whose letters have nearly the same widths, at the size
// where every caption fits the width the layout gives it.
QFont windowFont();

// What Label6 shows after a run: the seed and the Direction at the start of the run,
// which make the same maze again with `mazegen-cli --seed N --direction D`, in the
// words --direction takes: "seed 305419896 up". The widest, "seed 4294967295 right",
// fits the label.
QString rerunText(std::uint32_t seed, maze::TDirection startDirection);

// The program's name and version, Label6's text before the first run.
QString versionText();

// The main window: the maze picture on the left, the settings, the mode and the
// button on the right, at fixed positions in a fixed-size window. Every control is a
// child named after its field below, so it can be found with findChild.
//
// A press of Button1 runs the Generate command on windowModel() with the five texts
// as they stand, the seed from the seed source, and the whole client area as the
// rectangle to clear. A text that does not convert, or a size that does not fit,
// ends the run with the picture white and is shown by TApplication::HandleException.
class TForm1 : public QWidget {
  public:
    using SeedSource = std::function<std::uint32_t()>;

    explicit TForm1(QWidget* parent = nullptr);

    // Where each run's seed comes from; the clock unless a test says otherwise.
    void setSeedSource(SeedSource source) { seedSource_ = std::move(source); }

  private:
    void Button1Click();
    void RadioGroup1Click();

    SeedSource seedSource_;

    TImage* Image1;
    QLabel* Label4;
    QLineEdit* Edit4;
    QLabel* Label5;
    QLineEdit* Edit5;
    TRadioGroup* RadioGroup1;
    QLabel* Label3;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label1;
    QLineEdit* Edit3;
    QPushButton* Button1;
    QLabel* Label6;
};

// The program's one window, while it exists.
extern TForm1* Form1;

}  // namespace ui
