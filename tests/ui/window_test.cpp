// The window's layout, its keyboard behaviour and the mode switch.
#include <QFontInfo>
#include <QFontMetrics>
#include <QRadioButton>
#include <vector>

#include "mazegen_version.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

TEST_F(WindowTest, TheWindowIsAFixedSizeDialogFrameAtItsPlace) {
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Генератор лабиринта"));
    EXPECT_EQ(form->size(), QSize(1047, 644));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), QSize(1047, 644));
    EXPECT_EQ(form->maximumSize(), QSize(1047, 644));
    EXPECT_EQ(form->pos(), QPoint(192, 114));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
}

// One row of the table of controls: what a control must look like right after the window opens.
struct Placed {
    const char* name;
    const char* className;
    QRect geometry;
    QString text;
    bool enabled;
};

// The picture is none of these kinds and falls through to the empty string, which matches the {}
// in its table row.
QString textOf(QWidget* widget) {
    if (auto* l = qobject_cast<QLabel*>(widget))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(widget))
        return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(widget))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(widget))
        return g->title();
    return {};
}

TEST_F(WindowTest, EveryControlHasItsPlaceTextAndEnabledState) {
    open();
    // Label3 and Edit1 start disabled because the first radio item is selected, and they belong to
    // the second.
    const Placed table[] = {
        {"Image1", "ui::MazeView", {24, 16, 600, 600}, {}, true},
        {"Label4", "QLabel", {648, 32, 138, 13}, "Количество клеток в длину", true},
        {"Edit4", "QLineEdit", {824, 24, 50, 21}, "128", true},
        {"Label5", "QLabel", {648, 72, 146, 13}, "Количество клеток в ширину", true},
        {"Edit5", "QLineEdit", {824, 64, 50, 21}, "64", true},
        {"RadioGroup1",
         "ui::RadioGroup",
         {648, 120, 385, 81},
         "Текущий коридор, из которого генерировать следующий коридор",
         true},
        {"Label3",
         "QLabel",
         {648, 224, 267, 13},
         "Вероятность продолжения коридора из текущего, %",
         false},
        {"Edit1", "QLineEdit", {976, 216, 50, 21}, "50", false},
        {"Label2",
         "QLabel",
         {648, 264, 318, 13},
         "Вероятность продолжения коридора в том же направлении, %",
         true},
        {"Edit2", "QLineEdit", {976, 256, 50, 21}, "30", true},
        {"Label1",
         "QLabel",
         {648, 304, 295, 13},
         "Количество попыток генерировать из текущего коридора",
         true},
        {"Edit3", "QLineEdit", {976, 296, 50, 21}, "10", true},
        {"Button1", "QPushButton", {712, 456, 273, 25}, "Сгенерировать лабиринт", true},
        {"Label6", "QLabel", {920, 624, 118, 13}, "mazegen " MAZEGEN_VERSION, true},
    };
    std::vector<QWidget*> listed;
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        auto* widget = control<QWidget>(row.name);
        // control() reports a missing widget but still returns null, so the test has to stop here
        // before using it.
        ASSERT_NE(widget, nullptr);
        listed.push_back(widget);
        // The lookup by QWidget would accept a control of another kind, so the class is checked by
        // name.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        // A direct child has its geometry in window coordinates, and the count of children below
        // relies on this too.
        EXPECT_EQ(widget->parentWidget(), form.get());
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_EQ(textOf(widget), row.text);
        EXPECT_EQ(widget->isEnabled(), row.enabled);
        EXPECT_TRUE(widget->isVisible());
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_FALSE(field->isReadOnly());
            EXPECT_TRUE(field->hasFrame());
        }
    }

    // Nothing else on the window: the two radio items are the group's.
    const auto children = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The listed controls are direct children, so an equal count means that there are no others.
    EXPECT_EQ(children.size(), static_cast<qsizetype>(listed.size()));

    const auto items = radioGroup()->findChildren<QRadioButton*>();
    // Stops before items[1] is read if an item is missing.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Последний сгенерированный"));
    EXPECT_EQ(items[0]->geometry(), QRect(8, 14, 375, 31));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(items[1]->text(), QStringLiteral("Случайный с заданной вероятностью"));
    // Item positions are relative to the group: the first ends at 14 + 31 = 45, where the second
    // begins.
    EXPECT_EQ(items[1]->geometry(), QRect(8, 45, 375, 31));
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_EQ(radioGroup()->itemIndex(), 0);
    // The model must agree with the selected item from the start, before any click.
    EXPECT_FALSE(form->model().settings.randomCurrentMode);

    // The tab order test counts its steps from this starting focus.
    EXPECT_EQ(QApplication::focusWidget(), button());
}

// Where "MS Sans Serif" is missing, the fallback font must still fit every caption in
// the width the layout gives it, so that no text is cut or runs under an edit box.
TEST_F(WindowTest, EveryCaptionFitsItsPlaceInTheWindowFont) {
    open();
    // QFontInfo tells which font is really in use, while form->font() only tells which one was
    // asked for.
    const QString family = QFontInfo(form->font()).family();
    EXPECT_TRUE(family == QStringLiteral("MS Sans Serif") ||
                family == QStringLiteral("Liberation Sans"))
        << family.toStdString();
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}) {
        auto* caption = label(name);
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width())
            << name;
        EXPECT_LE(caption->fontMetrics().height(), caption->height()) << name;
    }
    const QFontMetrics metrics(form->font());
    // Tries the text with the largest 32-bit seed, ten digits long, for these directions, with and
    // without a size. The limit of 118 pixels is the width of Label6.
    for (auto direction : {maze::Direction::None, maze::Direction::Up, maze::Direction::Down,
                           maze::Direction::Left, maze::Direction::Right}) {
        for (const auto size :
             {std::optional<WrappedSize>{}, std::optional(WrappedSize{128, 128})}) {
            const QString widest = rerunText(4294967295u, direction, size);
            EXPECT_LE(metrics.horizontalAdvance(widest), 118) << widest.toStdString();
        }
    }
    // Keeps 16 pixels of the group's width free, so the title may take 385 - 16 = 369.
    EXPECT_LE(metrics.horizontalAdvance(radioGroup()->title()), radioGroup()->width() - 16);
    for (int index : {0, 1}) {
        auto* item = radioGroup()->item(index);
        // The size hint includes the round mark beside the text, so it is compared with the item's
        // whole width.
        EXPECT_LE(item->sizeHint().width(), item->width()) << index;
    }
    // Leaves 8 pixels for the button's edges: 273 - 8 = 265 for the text.
    EXPECT_LE(button()->fontMetrics().horizontalAdvance(button()->text()), button()->width() - 8);
}

TEST_F(WindowTest, TabAndShiftTabFollowTheTabOrderPastDisabledControls) {
    open();
    // Presses Tab the given number of times and notes where the focus lands after each press. It
    // starts from the current focus, so one walk goes on where the last one ended.
    auto walk = [&](Qt::KeyboardModifiers modifiers, int presses) {
        std::vector<QString> visited;
        for (int i = 0; i < presses; ++i) {
            // Qt takes Tab with Shift held as a step backwards, so the same key serves both ways.
            key(Qt::Key_Tab, modifiers);
            QWidget* focus = QApplication::focusWidget();
            QString name = focus == nullptr ? QStringLiteral("nothing") : focus->objectName();
            // The focus sits on a radio item and not on the group, so the name is built from the
            // group and the item's index.
            if (focus != nullptr && focus->parentWidget() == radioGroup()) {
                name = QStringLiteral("RadioGroup1:%1").arg(radioGroup()->item(0) == focus ? 0 : 1);
            }
            if (auto* field = qobject_cast<QLineEdit*>(focus)) {
                // Tabbing into an edit box selects its whole text.
                EXPECT_EQ(field->selectedText(), field->text()) << name.toStdString();
            }
            visited.push_back(name);
        }
        return visited;
    };
    using V = std::vector<QString>;
    // Edit1 is disabled and is passed over. The sixth press comes back to the button, from where
    // the backward walk starts.
    EXPECT_EQ(walk(Qt::NoModifier, 6),
              (V{"RadioGroup1:0", "Edit2", "Edit3", "Edit4", "Edit5", "Button1"}));
    EXPECT_EQ(walk(Qt::ShiftModifier, 6),
              (V{"Edit5", "Edit4", "Edit3", "Edit2", "RadioGroup1:0", "Button1"}));

    // The second item enables Edit1, which adds a seventh stop between the group and Edit2.
    clickRadioItem(1);
    ASSERT_EQ(radioGroup()->itemIndex(), 1);
    // The click on the item took the focus along, so it is put back to give the walk the same
    // start as before.
    button()->setFocus();
    EXPECT_EQ(walk(Qt::NoModifier, 7),
              (V{"RadioGroup1:1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Button1"}));
    EXPECT_EQ(walk(Qt::ShiftModifier, 7),
              (V{"Edit5", "Edit4", "Edit3", "Edit2", "Edit1", "RadioGroup1:1", "Button1"}));
}

struct KeyPress {
    const char* focus;  // "Button1", an edit box, or "RadioGroup1" for its selected item
    Qt::Key key;
    // Whether the key must start a run.
    bool runs;
};

TEST_F(WindowTest, SpaceAndEnterPressTheButtonOnlyWhileItHasTheFocus) {
    // The presses that start a run come first, while the boxes still hold their opening texts; the
    // space typed into Edit3 changes one of them.
    const KeyPress presses[] = {
        {"Button1", Qt::Key_Space, true},       {"Button1", Qt::Key_Return, true},
        {"Button1", Qt::Key_Enter, true},       {"Edit2", Qt::Key_Return, false},
        {"Edit4", Qt::Key_Enter, false},        {"Edit3", Qt::Key_Space, false},
        {"RadioGroup1", Qt::Key_Return, false}, {"RadioGroup1", Qt::Key_Space, false},
    };
    open();
    for (const auto& press : presses) {
        SCOPED_TRACE(std::string(press.focus) + " " + std::to_string(press.key));
        // The group is stood for by its selected item, since that is what takes the keys.
        QWidget* target = std::string(press.focus) == "RadioGroup1"
                              ? radioGroup()->item(radioGroup()->itemIndex())
                              : control<QWidget>(press.focus);
        // With this reason an edit box does not select its text, as it would after Tab. The space
        // is therefore added at the end of "10" and does not replace it.
        target->setFocus(Qt::OtherFocusReason);
        // If the focus were elsewhere, the key would go to another control and the count would
        // prove nothing.
        ASSERT_EQ(QApplication::focusWidget(), target);
        // The window takes a seed when it generates, so the rise in this counter shows whether the
        // key started a run.
        const int before = seedsTaken;
        key(press.key);
        EXPECT_EQ(seedsTaken - before, press.runs ? 1 : 0);
    }
    // The space typed into Edit3 stays there: an edit box takes any character.
    EXPECT_EQ(edit("Edit3")->text(), QStringLiteral("10 "));
}

// A spurious run of the mode handler is caught by what it would put right: the
// continue box's enabled state, changed behind the window's back before each action.
TEST_F(WindowTest, TheModeHandlerRunsOnlyWhenTheSelectionMovesToTheOtherItem) {
    open();
    auto randomMode = [this] { return form->model().settings.randomCurrentMode; };
    // Sets the label and the box to a state that may contradict the mode. If the handler runs, it
    // puts them right, and the change is gone.
    auto tamper = [this](bool enabled) {
        label("Label3")->setEnabled(enabled);
        edit("Edit1")->setEnabled(enabled);
    };
    EXPECT_FALSE(randomMode());

    // With the first item selected the handler would disable the box, so a box that is still
    // enabled shows that it did not run.
    tamper(true);
    clickRadioItem(0);
    EXPECT_TRUE(edit("Edit1")->isEnabled()) << "ran for a click on the selected item";
    EXPECT_EQ(radioGroup()->itemIndex(), 0);

    // From the button one Tab leads into the group. The tampered state from above is still in
    // place and serves this check too.
    button()->setFocus();
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), radioGroup()->item(0));
    EXPECT_TRUE(edit("Edit1")->isEnabled()) << "ran when tabbing in";

    struct Step {
        Qt::Key key;
        int item;
    };
    // With two items every arrow moves the selection, wrapping at either end.
    for (const Step step : {Step{Qt::Key_Down, 1}, Step{Qt::Key_Down, 0}, Step{Qt::Key_Up, 1},
                            Step{Qt::Key_Up, 0}, Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 0},
                            Step{Qt::Key_Left, 1}, Step{Qt::Key_Left, 0}}) {
        SCOPED_TRACE(std::to_string(step.key));
        // For the step to item 1 the box is disabled first, so it can be enabled afterwards only
        // if the handler ran.
        tamper(step.item == 0);  // the opposite of what follows
        key(step.key);
        EXPECT_EQ(radioGroup()->itemIndex(), step.item);
        EXPECT_EQ(QApplication::focusWidget(), radioGroup()->item(step.item));
        EXPECT_EQ(randomMode(), step.item == 1);
        EXPECT_EQ(label("Label3")->isEnabled(), step.item == 1);
        EXPECT_EQ(edit("Edit1")->isEnabled(), step.item == 1);
    }

    // The arrow steps ended on item 0, so this click does move the selection.
    clickRadioItem(1);
    EXPECT_EQ(radioGroup()->itemIndex(), 1);
    EXPECT_TRUE(randomMode());
    EXPECT_TRUE(edit("Edit1")->isEnabled());
    // Now the second item is selected and the handler would enable the box, so the tampering goes
    // the other way.
    tamper(false);
    clickRadioItem(1);
    EXPECT_FALSE(edit("Edit1")->isEnabled()) << "ran for a click on the selected item";
    // A real change of item after the tampering must again bring the mode and both controls into
    // line.
    clickRadioItem(0);
    EXPECT_EQ(radioGroup()->itemIndex(), 0);
    EXPECT_FALSE(randomMode());
    EXPECT_FALSE(label("Label3")->isEnabled());
    EXPECT_FALSE(edit("Edit1")->isEnabled());
}

// The darkest pixel of a label's text as shown.
int darkestGrey(QLabel* caption) {
    // Draws the label as it looks in its present state, so the same label can be measured before
    // and after it is enabled.
    const QImage pixels = caption->grab().toImage();
    // Starts at white, the lightest grey, and goes down. The darkest pixel lies in the text's
    // strokes, so the light background and the soft edges of the letters do not affect it.
    int darkest = 255;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            darkest = std::min(darkest, qGray(pixels.pixel(x, y)));
    }
    return darkest;
}

TEST_F(WindowTest, ADisabledLabelIsDrawnGreyed) {
    open();
    // Label3 starts disabled and Label2 enabled, so the two can be compared in one window without
    // depending on exact colours.
    const int disabled = darkestGrey(label("Label3"));
    const int enabled = darkestGrey(label("Label2"));
    // The margin demands a clear difference: if the enabled text reaches 0, the disabled one must
    // stay above 40.
    EXPECT_GT(disabled, enabled + 40);
    clickRadioItem(1);
    // Once enabled, Label3 must be about as dark as Label2. The 10 levels allow for different
    // letters in the two captions.
    EXPECT_LE(darkestGrey(label("Label3")), enabled + 10);
}

}  // namespace
}  // namespace ui::testing
