#include "formats/recipe.h"

#include "formats/colour.h"

namespace formats {

Metadata metadataOf(const MazeRecipe& recipe) {
    const maze::SettingsTexts& texts = recipe.texts;
    std::string ends;
    for (const maze::Direction direction : recipe.endDirections) {
        if (!ends.empty())
            ends += ' ';
        ends += maze::directionName(direction);
    }
    Metadata metadata = {
        {"Software", recipe.software},
        {"length", texts.length},
        {"width", texts.width},
        {"continue", texts.continuePercent},
        {"same-direction", texts.sameDirectionPercent},
        {"attempts", texts.attemptLimit},
        {"mode", recipe.randomMode ? "random" : "last"},
        {"seed", std::to_string(recipe.seed)},
        {"direction", std::string(maze::directionName(recipe.startDirection))},
        {"end-direction", ends},
        {"openings", std::string(maze::openingsName(recipe.openings))},
        {"solution", recipe.solution ? "yes" : "no"},
        {"wall-colour", colourText(recipe.colours.wall)},
        {"passage-colour", colourText(recipe.colours.passage)},
        {"solution-colour", colourText(recipe.colours.path)},
    };
    if (recipe.page)
        metadata.emplace_back("page", *recipe.page);
    if (recipe.count)
        metadata.emplace_back("count", std::to_string(*recipe.count));
    if (recipe.cellSize)
        metadata.emplace_back("cell-size", std::to_string(*recipe.cellSize));
    return metadata;
}

}  // namespace formats
