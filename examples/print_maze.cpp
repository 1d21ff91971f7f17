// Prints a maze as `mazegen-cli --length COLUMNS --width ROWS --seed SEED` does, with
// libmazegen. Usage: print_maze COLUMNS ROWS SEED [last|random] [none|corners|longest]
#include <mazegen/mazegen.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr,
                     "usage: print_maze COLUMNS ROWS SEED [last|random] "
                     "[none|corners|longest]\n");
        return 2;
    }
    mazegen::Settings settings;
    settings.columns = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    settings.rows = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    if (argc > 4 && std::string(argv[4]) == "random")
        settings.mode = mazegen::Mode::Random;
    if (argc > 5) {
        const std::string doors = argv[5];
        settings.doors = doors == "corners"   ? mazegen::Doors::Corners
                         : doors == "longest" ? mazegen::Doors::Longest
                                              : mazegen::Doors::None;
    }
    try {
        const mazegen::Maze maze = mazegen::Maze::generate(settings, seed);
        std::fputs(maze.text().c_str(), stdout);
    } catch (const mazegen::Error& error) {
        std::fprintf(stderr, "print_maze: %s\n", error.what());
        return 2;
    }
    return 0;
}
