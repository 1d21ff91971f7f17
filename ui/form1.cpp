#include "ui/form1.h"

#include <QFontInfo>

#include "maze/generate.h"
#include "maze/reference_random.h"
#include "ui/application.h"
#include "ui/window_model.h"

namespace ui {

TForm1* Form1 = nullptr;

namespace {

template <class Control>
Control* place(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
              int height = 13) {
    auto* control = new QLabel(text, parent);
    control->setTextFormat(Qt::PlainText);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return place(control, name, left, top, width, height);
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& text, int left, int top) {
    return place(new QLineEdit(text, parent), name, left, top, 50, 21);
}

}  // namespace

QFont windowFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    if (QFontInfo(font).family() == font.family())
        return font;
    // At 11 pixels Liberation Sans is 2 pixels too wide for Label2's 318.
    font.setFamily(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    return font;
}

QString rerunText(std::uint32_t seed, maze::TDirection startDirection) {
    return QStringLiteral("seed %1 %2")
        .arg(seed)
        .arg(QLatin1String(maze::directionName(startDirection)));
}

QString versionText() {
    return QStringLiteral("mazegen " MAZEGEN_VERSION);
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      seedSource_(&maze::ReferenceRandom::clockSeed) {
    setWindowTitle(QStringLiteral("Генератор лабиринта"));
    setFont(windowFont());
    setFixedSize(1047, 644);
    move(192, 114);

    Image1 = place(new TImage(this), "Image1", 24, 16, 600, 600);
    // Created in tab order: Button1, RadioGroup1, Edit1, Edit2, Edit3, Edit4, Edit5.
    Button1 = place(new QPushButton(QStringLiteral("Сгенерировать лабиринт"), this), "Button1", 712,
                    456, 273, 25);
    // Enter presses the button while it has the focus; there is no default button.
    Button1->setAutoDefault(true);

    RadioGroup1 = new TRadioGroup(
        QStringLiteral("Текущий коридор, из которого генерировать следующий коридор"),
        {QStringLiteral("Последний сгенерированный"),
         QStringLiteral("Случайный с заданной вероятностью")},
        QRect(648, 120, 385, 81), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    Label3 =
        label(this, "Label3", QStringLiteral("Вероятность продолжения коридора из текущего, %"),
              648, 224, 267);
    Edit1 = edit(this, "Edit1", QStringLiteral("50"), 976, 216);
    Label2 = label(this, "Label2",
                   QStringLiteral("Вероятность продолжения коридора в том же направлении, %"), 648,
                   264, 318);
    Edit2 = edit(this, "Edit2", QStringLiteral("30"), 976, 256);
    Label1 = label(this, "Label1",
                   QStringLiteral("Количество попыток генерировать из текущего коридора"), 648, 304,
                   295);
    Edit3 = edit(this, "Edit3", QStringLiteral("10"), 976, 296);
    Label4 = label(this, "Label4", QStringLiteral("Количество клеток в длину"), 648, 32, 138);
    Edit4 = edit(this, "Edit4", QStringLiteral("128"), 824, 24);
    Label5 = label(this, "Label5", QStringLiteral("Количество клеток в ширину"), 648, 72, 146);
    Edit5 = edit(this, "Edit5", QStringLiteral("64"), 824, 64);
    Label6 = label(this, "Label6", versionText(), 920, 624, 118);

    // The first mode does not use the continue percentage.
    Label3->setEnabled(false);
    Edit1->setEnabled(false);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this,
            [this] { TApplication::guarded([this] { Button1Click(); }); });
    connect(RadioGroup1, &TRadioGroup::Click, this,
            [this] { TApplication::guarded([this] { RadioGroup1Click(); }); });
}

void TForm1::Button1Click() {
    const std::uint32_t seed = seedSource_();
    const maze::TDirection startDirection = windowModel().Direction;
    const maze::SettingsTexts texts{Edit4->text().toStdString(), Edit5->text().toStdString(),
                                    Edit1->text().toStdString(), Edit2->text().toStdString(),
                                    Edit3->text().toStdString()};
    // The window system here never reports a smaller visible part of the window, so
    // the whole client area is cleared.
    const maze::PixelRect clientArea{0, 0, width(), height()};
    maze::Generate(windowModel(), texts, clientArea, Image1->Picture(), seed);
    Image1->update();
    Label6->setText(rerunText(seed, startDirection));
}

void TForm1::RadioGroup1Click() {
    if (RadioGroup1->ItemIndex() == 0) {
        windowModel().RandomCurrentMode = false;
        Label3->setEnabled(false);
        Edit1->setEnabled(false);
    }
    if (RadioGroup1->ItemIndex() == 1) {
        windowModel().RandomCurrentMode = true;
        Label3->setEnabled(true);
        Edit1->setEnabled(true);
    }
}

}  // namespace ui
