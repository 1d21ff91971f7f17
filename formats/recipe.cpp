#include "formats/recipe.h"

namespace formats {

Metadata metadataOf(const MazeRecipe& recipe) {
    const maze::SettingsTexts& texts = recipe.texts;
    return {
        {"Software", recipe.software},
        {"length", texts.length},
        {"width", texts.width},
        {"continue", texts.continuePercent},
        {"same-direction", texts.sameDirectionPercent},
        {"attempts", texts.attemptLimit},
        {"mode", recipe.randomMode ? "random" : "last"},
        {"seed", std::to_string(recipe.seed)},
        {"direction", std::string(maze::directionName(recipe.startDirection))},
        {"end-direction", std::string(maze::directionName(recipe.endDirection))},
    };
}

}  // namespace formats
