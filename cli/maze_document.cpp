#include "cli/maze_document.h"

#include <algorithm>

#include "cli/option_table.h"
#include "cli/options.h"
#include "formats/statistics_json.h"
#include "mazegen_version.h"

namespace cli {
namespace {

// One maze's statistics, one line of JSON: the counts and the seed, then how to make it
// again, each key as the option's name with '_' for '-'.
std::string statisticsLine(const maze::MazeStatistics& statistics, const ToolOptions& options,
                           formats::Format format, std::uint32_t seed) {
    std::vector<std::pair<std::string_view, std::uint64_t>> numbers;
    for (const maze::StatisticsField& field : maze::statisticsFields(statistics))
        numbers.emplace_back(field.name, field.value);
    numbers.emplace_back("seed", seed);
    formats::Metadata texts = recorded({options, Record::Statistics, seed, format, {}});
    for (auto& [key, value] : texts)
        std::replace(key.begin(), key.end(), '-', '_');
    return formats::statisticsJson(numbers, texts);
}

}  // namespace

void MazeDocument::Rows::readRow(std::uint32_t y, char* cells) const {
    maze_.rowText(y, cells);
    solution_.overlayRow(y, cells, formats::kPathCell);
}

MazeDocument::MazeDocument(const ToolOptions& options, const maze::GrowSettings& settings,
                           formats::Format format, std::uint32_t seed, ProgressLine& progress,
                           const maze::CellMask* mask, std::vector<maze::CellPosition> starts)
    : options_(options),
      settings_(settings),
      format_(format),
      seed_(seed),
      count_(formats::formatRow(format).holdsMany ? options.count : 1),
      progress_(progress) {
    style_.cellSize = options.cellSize;
    style_.transparentOutside = options.transparentOutside;
    style_.colours = options.colours;
    style_.solution = options.solution;
    style_.page = options.page;
    if (mask != nullptr) {
        root_ = {starts.front().x, starts.front().y, starts.size() > 1};
        maze_.setShape(mask, std::move(starts));
    }
}

const formats::RowSource& MazeDocument::make(std::uint32_t index) {
    rows_.reset();
    analysis_ = {};
    maze::RunState start;
    start.direction = options_.direction;
    const maze::RunState end =
        maze_.generate(settings_, seed_ + index, start,
                       [this](std::uint64_t carved) { progress_.growing(carved); });
    const bool wantStatistics = !options_.statistics.empty();
    if (options_.loops > 0) {
        // The doors are placed on the tree, where the farthest pair is known, and the
        // loops opened after; the solution is then searched for on the maze with loops.
        maze::MazeAnalysis doors;
        if (options_.openings != maze::Openings::None) {
            progress_.solving();
            doors = maze::analyseMaze(maze_, options_.openings, false, false, root_);
            if (doors.noRoomForDoors)
                throw NoRoomForDoors();
        }
        std::vector<maze::CellPosition> cut;
        for (const auto& door : {doors.entrance, doors.exit}) {
            if (door)
                cut.push_back({door->x, door->y});
        }
        const std::uint64_t loops = maze_.braid(options_.loops, cut);
        if (options_.openings != maze::Openings::None || wantStatistics) {
            progress_.solving();
            analysis_ = maze::analyseLoopedMaze(maze_, doors, root_, loops, options_.solution,
                                                wantStatistics);
        }
    } else if (options_.openings != maze::Openings::None || wantStatistics) {
        progress_.solving();
        analysis_ =
            maze::analyseMaze(maze_, options_.openings, options_.solution, wantStatistics, root_);
    }
    if (analysis_.noRoomForDoors)
        throw NoRoomForDoors();
    endDirections_.push_back(end.direction);
    if (analysis_.statistics)
        statistics_ += statisticsLine(*analysis_.statistics, options_, format_, seed_ + index);
    return rows_.emplace(maze_, analysis_.solution);
}

formats::Metadata MazeDocument::metadata() const {
    formats::Metadata metadata = {{"Software", "mazegen-cli " MAZEGEN_VERSION}};
    for (auto& entry : recorded({options_, Record::File, seed_, format_, endDirections_}))
        metadata.push_back(std::move(entry));
    return metadata;
}

std::string MazeDocument::sizeText() const {
    return std::to_string(settings_.lastColumn + 1) + " x " + std::to_string(settings_.lastRow + 1);
}

formats::DocumentWords MazeDocument::words() const {
    formats::DocumentWords words;
    if (count_ == 1) {
        words.title = "Maze of " + sizeText() + " cells, seed " + std::to_string(seed_);
    } else {
        words.title = std::to_string(count_) + " mazes of " + sizeText() + " cells, seeds " +
                      std::to_string(seed_) + " to " + std::to_string(seed_ + (count_ - 1));
    }
    if (options_.solution)
        words.title += count_ == 1 ? ", with its answer" : ", with answers";
    words.command = documentCommandFor(options_, seed_);
    words.creator = "mazegen-cli " MAZEGEN_VERSION;
    return words;
}

std::string MazeDocument::mazeCommand(std::uint32_t index) const {
    return commandFor(options_, seed_ + index);
}

std::string MazeDocument::caption(std::uint32_t index, bool answer) const {
    const std::string command = mazeCommand(index);
    const std::string number = std::to_string(index + 1);
    if (count_ == 1)
        return answer ? "Answer \u2014 " + command : command;
    if (answer)
        return "Answer to maze " + number + " \u2014 " + command;
    return "Maze " + number + " of " + std::to_string(count_) + " \u2014 " + command;
}

}  // namespace cli
