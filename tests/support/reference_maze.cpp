#include "support/reference_maze.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace maze::testing {
namespace {

std::string unquote(const std::string& value) {
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') {
        throw std::runtime_error("expected a quoted text: " + value);
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

Direction direction(const std::string& name) {
    const auto d = directionFromName(name);
    if (!d)
        throw std::runtime_error("unknown direction: " + name);
    return *d;
}

ReferenceMaze load(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    ReferenceMaze maze;
    maze.name = path.stem().string();
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos)
            throw std::runtime_error("bad header line: " + line);
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        if (key == "length")
            maze.texts.length = unquote(value);
        else if (key == "width")
            maze.texts.width = unquote(value);
        else if (key == "continue")
            maze.texts.continuePercent = unquote(value);
        else if (key == "same-direction")
            maze.texts.sameDirectionPercent = unquote(value);
        else if (key == "attempts")
            maze.texts.attemptLimit = unquote(value);
        else if (key == "mode")
            maze.randomMode = value == "random";
        else if (key == "seed")
            maze.seed = static_cast<std::uint32_t>(std::stoul(value));
        else if (key == "direction")
            maze.startDirection = direction(value);
        else if (key == "end-direction")
            maze.endDirection = direction(value);
        else
            throw std::runtime_error("unknown header: " + key);
    }
    while (std::getline(in, line)) {
        if (!line.empty())
            maze.rows.push_back(line);
    }
    return maze;
}

}  // namespace

std::filesystem::path referenceFolder() {
    return MAZEGEN_TEST_DATA_DIR "/reference";
}

std::vector<ReferenceMaze> loadReferenceMazes() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(referenceFolder())) {
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<ReferenceMaze> mazes;
    for (const auto& file : files)
        mazes.push_back(load(file));
    return mazes;
}

}  // namespace maze::testing
