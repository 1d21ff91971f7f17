// The window's two controls that Qt has no ready-made class for.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QMimeData>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "picture/maze_picture.h"

namespace ui {

// Shows a maze picture at its natural size. Until the picture exists the control
// paints nothing, so the window's face colour shows through. A cleared picture is
// painted on the screen at once, before clearPicture returns; any other change shows
// with the next repaint, which the owner asks for with update().
//
// Pressing on the picture and moving drags the maze out: the owner says what a drag
// carries.
class MazeView : public QWidget {
    Q_OBJECT

  public:
    // What a drag carries, made when the drag starts; nullptr when there is nothing to
    // drag. The drag owns it.
    using DragData = std::function<QMimeData*()>;
    // Runs a drag of `data`; by default a QDrag that copies.
    using DragStarter = std::function<void(QMimeData* carried)>;

    explicit MazeView(QWidget* parent);

    picture::MazePicture& picture() { return picture_; }
    const picture::MazePicture& picture() const { return picture_; }

    void setDragData(DragData dragData) { dragData_ = std::move(dragData); }
    void setDragStarter(DragStarter starter) { dragStarter_ = std::move(starter); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    picture::MazePicture picture_;
    DragData dragData_;
    DragStarter dragStarter_;
    std::optional<QPoint> pressedAt_;
};

// A framed group of radio items, one per row, that behaves as one control: Tab stops
// only at the selected item, and every arrow key moves the selection to the next item
// (Down, Right) or the previous one (Up, Left), wrapping around, so with two items
// every arrow press selects the other one.
class RadioGroup : public QGroupBox {
    Q_OBJECT

  public:
    // Items are laid out in rows inside `geometry` (in the parent's coordinates):
    // at 8, 14 from the group's corner, each as wide as the group less 10 pixels and
    // one n-th of the height left below the caption. The first item is selected.
    RadioGroup(const QString& caption, const QStringList& items, const QRect& geometry,
               QWidget* parent);

    int itemIndex() const { return group_.checkedId(); }
    QRadioButton* item(int index) const { return items_.at(static_cast<std::size_t>(index)); }

  signals:
    // The selection moved to another item, by the mouse or the keyboard. Not emitted
    // for a click on the selected item, for focus arriving, or at construction.
    void selectionMoved();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void letTabStopAtSelection();

    QButtonGroup group_;
    std::vector<QRadioButton*> items_;
};

}  // namespace ui
