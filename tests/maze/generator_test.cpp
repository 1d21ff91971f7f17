#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "maze/generate.h"
#include "maze/grow.h"
#include "support/maze_checks.h"
#include "support/reference_maze.h"

namespace maze {
namespace {

using testing::gridRows;
using testing::structureFault;

constexpr PixelRect kWholeWindow{0, 0, 1047, 644};

// The window's model is large; tests keep theirs on the heap.
std::unique_ptr<MazeModel> freshModel() { return std::make_unique<MazeModel>(); }

struct PaintRecord {
    int x;
    int y;
    CellColour colour;
    friend bool operator==(const PaintRecord&, const PaintRecord&) = default;
};

class RecordingPainter : public CellPainter {
public:
    void PaintCell(int x, int y, CellColour colour) override { cells.push_back({x, y, colour}); }
    void ClearPicture(const PixelRect& rect) override { clears.push_back(rect); }
    std::vector<PaintRecord> cells;
    std::vector<PixelRect> clears;
};

TEST(Generator, ReproducesEveryReferenceMaze) {
    const auto references = testing::loadReferenceMazes();
    ASSERT_EQ(references.size(), 5u);
    for (const auto& reference : references) {
        SCOPED_TRACE(reference.name);
        auto model = freshModel();
        model->RandomCurrentMode = reference.randomMode;
        model->Direction = reference.startDirection;
        NullPainter painter;
        Generate(*model, reference.texts, kWholeWindow, painter, reference.seed);
        EXPECT_EQ(gridRows(*model), reference.rows);
        EXPECT_EQ(directionName(model->Direction), directionName(reference.endDirection));
        EXPECT_EQ(structureFault(gridRows(*model)), "");
    }
}

}  // namespace
}  // namespace maze
