#include "formats/tiled_format.h"

#include <array>
#include <vector>

#include "formats/map_text.h"
#include "formats/metadata_text.h"
#include "formats/png_format.h"

namespace formats {
namespace {

constexpr std::array<std::string_view, 4> kTileTypes = {"wall", "passage", "solution", "door"};

struct StringSink final : ByteSink {
    std::string bytes;
    std::optional<std::string> write(std::string_view more) override {
        bytes.append(more);
        return std::nullopt;
    }
};

// The four tiles side by side, in the order of their codes.
class TileRow final : public RowSource {
  public:
    std::uint32_t columns() const override { return 4; }
    std::uint32_t rows() const override { return 1; }
    void readRow(std::uint32_t, char* cells) const override {
        cells[0] = kWallCell;
        cells[1] = kPassageCell;
        cells[2] = kPathCell;
        cells[3] = kPassageCell;
    }
};

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto at = [&](std::size_t k) {
            return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
        };
        const unsigned group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// The tileset's picture as a PNG, in base64.
std::optional<std::string> tilesetPicture(const TiledStyle& style, std::string& encoded) {
    PngStyle png;
    png.cellSize = style.tileSize;
    png.colours = style.colours;
    png.drawsPath = true;
    StringSink picture;
    if (auto failure = writePng(TileRow(), png, {}, picture))
        return failure;
    encoded = base64(picture.bytes);
    return std::nullopt;
}

struct MapObject {
    std::string_view type;
    std::uint32_t x;
    std::uint32_t y;
};

// Streams the tile layer's numbers, each row's line ending in `rowEnd` except the last
// one's, and collects the doors; the start object comes last.
std::optional<std::string> writeTiles(const RowSource& maze, PieceWriter& writer,
                                      std::string_view rowEnd, std::vector<MapObject>& objects,
                                      const RowProgress& progress) {
    std::vector<char> cells(maze.columns());
    bool start = false;
    for (std::uint32_t y = 0; y < maze.rows(); ++y) {
        maze.readRow(y, cells.data());
        std::string& text = writer.text();
        for (std::uint32_t x = 0; x < maze.columns(); ++x) {
            const CellCode code =
                cellCode(cells[x], inOuterRing(x, y, maze.columns(), maze.rows()));
            if (code == CellCode::Door)
                objects.push_back({"door", x, y});
            if (x == 1 && y == 1 && code != CellCode::Wall)
                start = true;
            text += static_cast<char>('1' + static_cast<int>(code));
            if (x + 1 < maze.columns())
                text += ',';
        }
        if (y + 1 < maze.rows())
            text += rowEnd;
        if (auto failure = writer.flushWhenFull())
            return failure;
        if (progress && (y % 64 == 63 || y + 1 == maze.rows()))
            progress(y + 1);
    }
    if (start)
        objects.push_back({"start", 1, 1});
    return std::nullopt;
}

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

std::string xmlValue(std::string_view text) {
    return xmlEscaped(keptValue(text));
}

}  // namespace

std::optional<std::string> writeTiledJson(const RowSource& maze, const TiledStyle& style,
                                          const Metadata& metadata, ByteSink& sink,
                                          const RowProgress& progress) {
    std::string picture;
    if (auto failure = tilesetPicture(style, picture))
        return failure;
    const std::string tile = number(static_cast<std::uint64_t>(style.tileSize));
    PieceWriter writer(sink);
    std::string& text = writer.text();
    text += "{\n\"compressionlevel\": -1,\n\"height\": " + number(maze.rows()) +
            ",\n\"infinite\": false,\n\"layers\": [\n{\"data\": [\n";
    std::vector<MapObject> objects;
    if (auto failure = writeTiles(maze, writer, ",\n", objects, progress))
        return failure;
    writer.text() += "\n],\n\"height\": " + number(maze.rows()) +
                     ", \"id\": 1, \"name\": \"maze\", \"opacity\": 1, \"type\": \"tilelayer\", "
                     "\"visible\": true, \"width\": " +
                     number(maze.columns()) + ", \"x\": 0, \"y\": 0},\n" +
                     "{\"draworder\": \"topdown\", \"id\": 2, \"name\": \"doors and start\", "
                     "\"objects\": [";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const MapObject& object = objects[i];
        writer.text() += std::string(i == 0 ? "\n" : ",\n") + "{\"height\": " + tile +
                         ", \"id\": " + number(i + 1) + ", \"name\": \"" +
                         std::string(object.type) + "\", \"rotation\": 0, \"type\": \"" +
                         std::string(object.type) + "\", \"visible\": true, \"width\": " + tile +
                         ", \"x\": " + number(std::uint64_t{object.x} * style.tileSize) +
                         ", \"y\": " + number(std::uint64_t{object.y} * style.tileSize) + "}";
    }
    std::string& tail = writer.text();
    tail +=
        "],\n\"opacity\": 1, \"type\": \"objectgroup\", \"visible\": true, \"x\": 0, \"y\": "
        "0}\n],\n\"nextlayerid\": 3,\n\"nextobjectid\": " +
        number(objects.size() + 1) + ",\n\"orientation\": \"orthogonal\",\n\"properties\": [";
    for (std::size_t i = 0; i < metadata.size(); ++i) {
        tail += i == 0 ? "\n" : ",\n";
        tail += "{\"name\": ";
        appendJsonString(tail, keptValue(metadata[i].first));
        tail += ", \"type\": \"string\", \"value\": ";
        appendJsonString(tail, keptValue(metadata[i].second));
        tail += '}';
    }
    tail += "],\n\"renderorder\": \"right-down\",\n\"tiledversion\": \"1.8.2\",\n\"tileheight\": " +
            tile + ",\n\"tilesets\": [{\"columns\": 4, \"firstgid\": 1, " +
            "\"image\": \"data:image/png;base64," + picture + "\", \"imageheight\": " + tile +
            ", \"imagewidth\": " + number(4 * static_cast<std::uint64_t>(style.tileSize)) +
            ", \"margin\": 0, \"name\": \"maze\", \"spacing\": 0, \"tilecount\": 4, "
            "\"tileheight\": " +
            tile + ", \"tiles\": [";
    for (std::size_t id = 0; id < kTileTypes.size(); ++id) {
        tail += (id == 0 ? "{\"id\": " : ", {\"id\": ") + number(id) + ", \"type\": \"" +
                std::string(kTileTypes[id]) + "\"}";
    }
    tail += "], \"tilewidth\": " + tile + "}],\n\"tilewidth\": " + tile +
            ",\n\"type\": \"map\",\n\"version\": \"1.8\",\n\"width\": " + number(maze.columns()) +
            "\n}\n";
    return writer.flush();
}

std::optional<std::string> writeTmx(const RowSource& maze, const TiledStyle& style,
                                    const Metadata& metadata, ByteSink& sink,
                                    const RowProgress& progress) {
    std::string picture;
    if (auto failure = tilesetPicture(style, picture))
        return failure;
    const std::string tile = number(static_cast<std::uint64_t>(style.tileSize));
    PieceWriter writer(sink);
    std::string& text = writer.text();
    text +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" "
        "renderorder=\"right-down\" width=\"" +
        number(maze.columns()) + "\" height=\"" + number(maze.rows()) + "\" tilewidth=\"" + tile +
        "\" tileheight=\"" + tile + "\" infinite=\"0\" nextlayerid=\"3\">\n";
    // The number of objects is known only after the tiles; Tiled counts them itself when
    // nextobjectid is missing.
    text += " <properties>\n";
    for (const auto& [key, value] : metadata) {
        text += "  <property name=\"" + xmlValue(key) + "\" value=\"" + xmlValue(value) + "\"/>\n";
    }
    text += " </properties>\n <tileset firstgid=\"1\" name=\"maze\" tilewidth=\"" + tile +
            "\" tileheight=\"" + tile +
            "\" tilecount=\"4\" columns=\"4\">\n  <image format=\"png\" "
            "width=\"" +
            number(4 * static_cast<std::uint64_t>(style.tileSize)) + "\" height=\"" + tile +
            "\">\n   <data encoding=\"base64\">" + picture + "</data>\n  </image>\n";
    for (std::size_t id = 0; id < kTileTypes.size(); ++id)
        text +=
            "  <tile id=\"" + number(id) + "\" type=\"" + std::string(kTileTypes[id]) + "\"/>\n";
    text += " </tileset>\n <layer id=\"1\" name=\"maze\" width=\"" + number(maze.columns()) +
            "\" height=\"" + number(maze.rows()) + "\">\n  <data encoding=\"csv\">\n";
    std::vector<MapObject> objects;
    if (auto failure = writeTiles(maze, writer, ",\n", objects, progress))
        return failure;
    std::string& tail = writer.text();
    tail += "\n</data>\n </layer>\n <objectgroup id=\"2\" name=\"doors and start\">\n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const MapObject& object = objects[i];
        tail += "  <object id=\"" + number(i + 1) + "\" name=\"" + std::string(object.type) +
                "\" type=\"" + std::string(object.type) + "\" x=\"" +
                number(std::uint64_t{object.x} * style.tileSize) + "\" y=\"" +
                number(std::uint64_t{object.y} * style.tileSize) + "\" width=\"" + tile +
                "\" height=\"" + tile + "\"/>\n";
    }
    tail += " </objectgroup>\n</map>\n";
    return writer.flush();
}

}  // namespace formats
