// Colours as the options take them: what parseColour reads, the CSS names as librsvg
// knows them, the colours in a PNG's palette, and the message for a wrong one.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "formats/colour.h"
#include "readers.h"
#include "tool_process.h"

namespace cli::testing {
namespace {

TEST(ColourText, IsHexadecimalOrACssName) {
    const struct {
        const char* text;
        std::optional<maze::Rgb> colour;
    } cases[] = {
        {"#0000ff", maze::Rgb{0, 0, 255}},
        {"#AbCdEf", maze::Rgb{0xab, 0xcd, 0xef}},
        {"#00F", maze::Rgb{0, 0, 255}},
        {"#fa0", maze::Rgb{0xff, 0xaa, 0x00}},
        {"red", maze::Rgb{255, 0, 0}},
        {"DarkSlateGrey", maze::Rgb{0x2f, 0x4f, 0x4f}},
        {"darkslategray", maze::Rgb{0x2f, 0x4f, 0x4f}},
        {"REBECCAPURPLE", maze::Rgb{0x66, 0x33, 0x99}},
        {"aliceblue", maze::Rgb{0xf0, 0xf8, 0xff}},
        {"yellowgreen", maze::Rgb{0x9a, 0xcd, 0x32}},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12", std::nullopt},
        {"#1234", std::nullopt},
        {"#12345g", std::nullopt},
        {"#1234567", std::nullopt},
        {"0000ff", std::nullopt},
        {"bleu", std::nullopt},
        {" red", std::nullopt},
        {"red ", std::nullopt},
        {"rgb(0,0,255)", std::nullopt},
        {"transparent", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formats::parseColour(c.text), c.colour);
        if (c.colour) {
            EXPECT_EQ(formats::parseColour(formats::colourText(*c.colour)), c.colour);
        }
    }
    EXPECT_EQ(formats::colourText({0x0a, 0xbc, 0xff}), "#0abcff");
}

// librsvg has its own table of the CSS names: a row of one-pixel squares, one a name,
// must come out in the colours of ours.
TEST(ColourText, CssNamesAreTheColoursLibrsvgDraws) {
    const auto names = formats::cssColours();
    ASSERT_EQ(names.size(), 148u);
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                     QByteArray::number(static_cast<qsizetype>(names.size())) +
                     "\" height=\"1\" shape-rendering=\"crispEdges\">";
    for (std::size_t i = 0; i < names.size(); ++i) {
        svg += "<rect x=\"" + QByteArray::number(static_cast<qsizetype>(i)) +
               "\" width=\"1\" height=\"1\" fill=\"" +
               QByteArray(names[i].name.data(), static_cast<qsizetype>(names[i].name.size())) +
               "\"/>";
    }
    svg += "</svg>";
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("names.svg");
    writeOldFile(path, svg);
    const QImage picture = svgPicture(path);
    ASSERT_EQ(picture.width(), static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const maze::Rgb rgb = names[i].rgb;
        EXPECT_EQ(picture.pixel(static_cast<int>(i), 0) & 0xFFFFFFu,
                  qRgb(rgb.red, rgb.green, rgb.blue) & 0xFFFFFFu)
            << names[i].name;
        EXPECT_EQ(formats::parseColour(names[i].name), rgb) << names[i].name;
    }
}

TEST(ToolColours, AreThePngsPalette) {
    const struct {
        QStringList arguments;
        QList<QRgb> palette;
    } cases[] = {
        {{}, {qRgb(0, 0, 255), qRgb(255, 255, 255)}},
        {{"--solution"}, {qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(255, 0, 0)}},
        {{"--wall-colour", "#123", "--passage-colour", "Wheat", "--solution-colour", "#a0b1c2",
          "--solution"},
         {qRgb(0x11, 0x22, 0x33), qRgb(0xf5, 0xde, 0xb3), qRgb(0xa0, 0xb1, 0xc2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun run =
            runTool(QStringList{"--seed", "9", "--length", "16", "--width", "9", "-f", "png"}
                    << c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage image = QImage::fromData(run.out, "PNG");
        QList<QRgb> palette;
        for (const QRgb colour : image.colorTable())
            palette << (colour | 0xFF000000u);
        EXPECT_EQ(palette, c.palette);
    }
}

TEST(ToolColours, AWrongOneIsAUsageErrorNamingTheOption) {
    for (const char* option : {"--wall-colour", "--passage-colour", "--solution-colour"}) {
        for (const char* value : {"bleu", "#12345", ""}) {
            const ToolRun run = runTool({option, value});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err.toStdString(),
                      std::string("mazegen-cli: ") + option + ": '" + value +
                          "' is not a colour (#rrggbb or a CSS name)\n"
                          "Try 'mazegen-cli --help' for more information.\n");
            EXPECT_EQ(run.out.toStdString(), "");
        }
    }
}

}  // namespace
}  // namespace cli::testing
