#include "ui/controls.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

MazeView::MazeView(QWidget* parent)
    : QWidget(parent), dragStarter_([this](QMimeData* carried) {
          auto* drag = new QDrag(this);
          drag->setMimeData(carried);
          drag->exec(Qt::CopyAction);
      }) {
    picture_.reserve();
    picture_.setShowNow([this] {
        // Once the picture exists it covers the whole control: nothing behind it
        // needs painting first.
        setAttribute(Qt::WA_OpaquePaintEvent, picture_.exists());
        repaint();
    });
}

void MazeView::paintEvent(QPaintEvent*) {
    if (!picture_.exists())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_.image());
}

void MazeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressedAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void MazeView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        pressedAt_.reset();
        return;
    }
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    pressedAt_.reset();
    if (!dragData_)
        return;
    if (QMimeData* carried = dragData_())
        dragStarter_(carried);
}

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, const QRect& geometry,
                       QWidget* parent)
    : QGroupBox(caption, parent) {
    setGeometry(geometry);
    constexpr int kLeft = 8;
    constexpr int kTop = 14;
    constexpr int kBottomMargin = 5;
    const int rowHeight =
        (geometry.height() - kTop - kBottomMargin) / static_cast<int>(items.size());
    for (int index = 0; index < items.size(); ++index) {
        auto* item = new QRadioButton(items[index], this);
        item->setGeometry(kLeft, kTop + index * rowHeight, geometry.width() - 10, rowHeight);
        item->installEventFilter(this);
        group_.addButton(item, index);
        items_.push_back(item);
    }
    items_.front()->setChecked(true);
    letTabStopAtSelection();
    connect(&group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked)
            return;
        letTabStopAtSelection();
        emit selectionMoved();
    });
}

void RadioGroup::letTabStopAtSelection() {
    for (auto* item : items_) {
        item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        default:
            return QGroupBox::eventFilter(watched, event);
    }
    const int count = static_cast<int>(items_.size());
    const int next = ((itemIndex() + step) % count + count) % count;
    item(next)->setFocus(Qt::OtherFocusReason);
    item(next)->setChecked(true);
    return true;
}

}  // namespace ui
