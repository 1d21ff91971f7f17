// The Python module mazegen: libmazegen's interface (include/mazegen/mazegen.h) with
// NumPy arrays for grids. A maze's grid is the maze's own bytes, seen through a
// read-only array that keeps the maze alive; batch() grows its mazes straight into the
// array it returns, with the interpreter free for other threads meanwhile.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>

#include "mazegen/mazegen.h"

namespace py = pybind11;

namespace {

mazegen::Settings settingsOf(std::uint32_t columns, std::uint32_t rows,
                             std::uint32_t continuePercent, std::uint32_t sameDirectionPercent,
                             std::uint32_t attempts, const std::string& mode,
                             const std::string& direction, const std::string& doors) {
    mazegen::Settings settings;
    settings.columns = columns;
    settings.rows = rows;
    settings.continuePercent = continuePercent;
    settings.sameDirectionPercent = sameDirectionPercent;
    settings.attemptLimit = attempts;
    settings.mode = mazegen::modeNamed(mode);
    settings.direction = direction;
    settings.doors = mazegen::doorsNamed(doors);
    return settings;
}

py::tuple cellTuple(const mazegen::Cell& cell) {
    return py::make_tuple(cell.x, cell.y);
}

}  // namespace

PYBIND11_MODULE(mazegen, module) {
    module.doc() =
        "Random corridor mazes: the mazes of mazegen-cli and the mazegen window, as NumPy "
        "arrays.";
    module.attr("__version__") = mazegen::version();
    module.attr("formats") = mazegen::formatNames();
    static py::exception<mazegen::Error> error(module, "Error", PyExc_ValueError);
    error.doc() = "A setting, a door or a file that mazegen refuses, in mazegen-cli's words.";
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const mazegen::Error& caught) {
            PyErr_SetString(error.ptr(), caught.what());
        }
    });

    py::class_<mazegen::Maze>(module, "Maze", "A finished maze. Made by generate(); read-only.")
        .def_property_readonly("columns", &mazegen::Maze::columns)
        .def_property_readonly("rows", &mazegen::Maze::rows)
        .def_property_readonly("seed", &mazegen::Maze::seed)
        .def_property_readonly(
            "grid",
            [](py::object self) {
                const auto& maze = self.cast<const mazegen::Maze&>();
                // No copy: the array shows the maze's own bytes and holds the maze.
                py::array_t<std::uint8_t> grid(
                    {static_cast<py::ssize_t>(maze.rows()),
                     static_cast<py::ssize_t>(maze.columns())},
                    {static_cast<py::ssize_t>(maze.columns()), py::ssize_t{1}}, maze.grid(), self);
                py::detail::array_proxy(grid.ptr())->flags &=
                    ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
                return grid;
            },
            "The maze as a (rows, columns) uint8 array, 1 for a wall and 0 for a passage; a "
            "read-only view of the maze's own memory.")
        .def(
            "text", [](const mazegen::Maze& maze, bool solution) { return maze.text(solution); },
            py::arg("solution") = false,
            "The maze as mazegen-cli writes it as text; with solution=True, '+' on the path.")
        .def(
            "solve",
            [](const mazegen::Maze& maze) {
                mazegen::Solution solution = maze.solve();
                py::array_t<bool> path({static_cast<py::ssize_t>(maze.rows()),
                                        static_cast<py::ssize_t>(maze.columns())});
                std::copy(solution.path.begin(), solution.path.end(), path.mutable_data());
                py::dict result;
                result["entrance"] = cellTuple(solution.entrance);
                result["exit"] = cellTuple(solution.exit);
                result["length"] = solution.length;
                result["path"] = path;
                return result;
            },
            "The way between the doors: a dict of 'entrance' and 'exit' as (x, y), 'length' "
            "in cells (both doors included) and 'path', a (rows, columns) bool array. "
            "Raises mazegen.Error for a maze without doors.")
        .def(
            "stats",
            [](const mazegen::Maze& maze) {
                py::dict result;
                for (const auto& [name, value] : maze.statistics())
                    result[py::str(name)] = value;
                return result;
            },
            "The counts of mazegen-cli --stats, by the same names, in the same order.")
        .def(
            "save",
            [](const mazegen::Maze& maze, const py::object& path, const std::string& format,
               bool solution) {
                const std::string file = py::str(py::module_::import("os").attr("fspath")(path));
                py::gil_scoped_release release;
                maze.save(file, format, solution);
            },
            py::arg("path"), py::arg("format") = "", py::arg("solution") = false,
            "Writes the file mazegen-cli -o PATH writes for this maze: in `format` (one of "
            "mazegen.formats), or in the one the name's ending asks for.");

    module.def(
        "generate",
        [](std::uint32_t columns, std::uint32_t rows, std::uint32_t seed, const std::string& mode,
           std::uint32_t continuePercent, std::uint32_t sameDirectionPercent,
           std::uint32_t attempts, const std::string& direction, const std::string& doors) {
            const mazegen::Settings settings =
                settingsOf(columns, rows, continuePercent, sameDirectionPercent, attempts, mode,
                           direction, doors);
            py::gil_scoped_release release;
            return mazegen::Maze::generate(settings, seed);
        },
        py::arg("columns"), py::arg("rows"), py::kw_only(), py::arg("seed"),
        py::arg("mode") = "last", py::arg("continue_percent") = 50,
        py::arg("same_direction_percent") = 30, py::arg("attempts") = 10,
        py::arg("direction") = "none", py::arg("doors") = "none",
        "Grows the maze mazegen-cli --length COLUMNS --width ROWS --seed SEED ... makes, with "
        "the same options: mode 'last' or 'random', the percentages, attempts, the starting "
        "direction and doors ('none', 'corners' or 'longest'). Raises mazegen.Error with "
        "the tool's message for what the tool refuses.");

    module.def(
        "batch",
        [](std::uint32_t count, std::uint32_t columns, std::uint32_t rows, std::uint32_t seed,
           const std::string& mode, std::uint32_t continuePercent,
           std::uint32_t sameDirectionPercent, std::uint32_t attempts, const std::string& direction,
           const std::string& doors, unsigned threads) {
            const mazegen::Settings settings =
                settingsOf(columns, rows, continuePercent, sameDirectionPercent, attempts, mode,
                           direction, doors);
            py::array_t<std::uint8_t> grids({static_cast<py::ssize_t>(count),
                                             static_cast<py::ssize_t>(rows),
                                             static_cast<py::ssize_t>(columns)});
            std::uint8_t* out = grids.mutable_data();
            {
                py::gil_scoped_release release;
                mazegen::generateMany(settings, seed, count, out, threads);
            }
            return grids;
        },
        py::arg("n"), py::arg("columns"), py::arg("rows"), py::kw_only(), py::arg("seed"),
        py::arg("mode") = "last", py::arg("continue_percent") = 50,
        py::arg("same_direction_percent") = 30, py::arg("attempts") = 10,
        py::arg("direction") = "none", py::arg("doors") = "none", py::arg("threads") = 0,
        "Grows n mazes of the same settings into one (n, rows, columns) uint8 array: maze i "
        "has seed (seed + i) % 2**32 and is generate(columns, rows, seed=seed + i, ...).grid. "
        "The mazes are grown on `threads` threads, 0 for one a processor.");
}
