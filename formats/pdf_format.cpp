// mazegen-pdf.so: the PDF writer, loaded by mazegen-cli only when it writes a PDF. It
// draws with libharu: each maze as filled rectangles along runs of cells
// (formats/cell_segments.h) in one path a colour, scaled to fit the page with square
// cells, centred above its caption; page streams compressed.
#include <hpdf.h>
#include <hpdf_pages.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "formats/cell_segments.h"
#include "formats/parallel_deflate.h"
#include "formats/pdf_format.h"
#include "maze/cell_text.h"

namespace {

// What libharu's error handler reports: the first error only, as later ones follow
// from it.
struct LibraryError {
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void onError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
    auto* error = static_cast<LibraryError*>(data);
    if (error->code == HPDF_OK) {
        error->code = code;
        error->detail = detail;
    }
}

// The standard fonts speak WinAnsi: ASCII as it is, the two dashes at 0x96 and 0x97.
std::string winAnsi(const char* utf8) {
    std::string text;
    for (const char* p = utf8; *p != '\0';) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            text += *p++;
            continue;
        }
        if (std::strncmp(p, "\u2013", 3) == 0) {
            text += '\x96';
            p += 3;
            continue;
        }
        if (std::strncmp(p, "\u2014", 3) == 0) {
            text += '\x97';
            p += 3;
            continue;
        }
        // Any other character: one '?' for its lead byte and none for what follows.
        text += '?';
        ++p;
        while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            ++p;
    }
    return text;
}

HPDF_REAL channel(uint8_t value) {
    return static_cast<HPDF_REAL>(value) / 255.0f;
}

void setFill(HPDF_Page page, const uint8_t rgb[3]) {
    HPDF_Page_SetRGBFill(page, channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

// Marks a stream that holds deflated bytes: libharu writes a stream's Filter entry only
// for the filters it applies itself, so this adds it as the dictionary is written.
HPDF_STATUS markDeflated(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

// Starts a new content stream on `page` for what follows. One of libharu's is
// compressed by libharu when the document is saved; one that is `precompressed` is
// written as given, marked as deflated, for a Rectangles to fill.
HPDF_Dict newContentStream(HPDF_Page page, bool precompressed) {
    HPDF_Dict contents = nullptr;
    if (HPDF_Page_New_Content_Stream(page, &contents) != HPDF_OK || contents == nullptr)
        return nullptr;
    if (precompressed) {
        contents->filter = HPDF_STREAM_FILTER_NONE;
        contents->write_fn = markDeflated;
    }
    return contents;
}

// Rectangles of one colour on a page, filled: "x y w h re" a line as HPDF_Page_Rectangle
// writes them (cell coordinates are whole numbers), then "f", in a content stream of
// their own. A large maze has about a million of them. libharu formats each number
// through a cleared buffer and deflates a page at zlib's default level, which took nine
// tenths of a 2048² maze's run; here they are formatted on the stack and deflated at the
// fastest level, which costs a fifth more bytes, by other cores while more are formatted.
class Rectangles {
  public:
    // Starts the stream on `page`; ok() tells whether that and the deflater worked.
    explicit Rectangles(HPDF_Page page) : contents_(newContentStream(page, true)) {
        if (contents_ == nullptr)
            return;
        formats::ParallelDeflate::Settings settings;
        settings.level = Z_BEST_SPEED;
        // Deflating is most of the drawing's time: one more core keeps up with the
        // formatting, a second helps while the first waits for its output to be taken.
        settings.threads = std::min(2u, std::thread::hardware_concurrency());
        if (settings.threads < 2)
            settings.threads = 0;
        try {
            deflater_.emplace(sizeof text_, settings);
        } catch (const std::bad_alloc&) {
            return;
        }
        ready_ = true;
    }
    Rectangles(const Rectangles&) = delete;
    Rectangles& operator=(const Rectangles&) = delete;

    bool ok() const { return ready_ && !failed_; }

    // The stream, for other pages that draw the same rectangles after setting their own
    // transformation and colour.
    HPDF_Dict contents() const { return contents_; }

    void add(const formats::CellSegment& segment) {
        if (used_ > sizeof text_ - kLongest)
            deflateText();
        char* p = text_ + used_;
        const std::uint32_t width = segment.vertical ? 1 : segment.length;
        const std::uint32_t height = segment.vertical ? segment.length : 1;
        for (const std::uint32_t number : {segment.x, segment.y, width, height}) {
            p = std::to_chars(p, p + 10, number).ptr;
            *p++ = ' ';
        }
        std::memcpy(p, "re\n", 3);
        used_ = static_cast<std::size_t>(p + 3 - text_);
        any_ = true;
    }

    // Fills the rectangles, if any, and ends the stream; the page's next drawing goes
    // into a new stream of libharu's.
    void fill(HPDF_Page page) {
        if (any_) {
            std::memcpy(text_ + used_, "f\n", 2);
            used_ += 2;
        }
        deflateText();
        if (ready_ && !failed_) {
            deflater_->finish();
            while (takeOutput(true)) {
            }
        }
        if (newContentStream(page, false) == nullptr)
            failed_ = true;
    }

  private:
    static constexpr std::size_t kLongest = 48;

    // Writes the oldest deflated piece into the stream, waiting for it when `wait`;
    // false when none was ready or writing failed.
    bool takeOutput(bool wait) {
        const std::span<const std::uint8_t> bytes = deflater_->oldest(wait);
        if (deflater_->failed()) {
            failed_ = true;
            return false;
        }
        if (bytes.empty())
            return false;
        if (HPDF_Stream_Write(contents_->stream, bytes.data(),
                              static_cast<HPDF_UINT>(bytes.size())) != HPDF_OK) {
            failed_ = true;
            return false;
        }
        deflater_->dropOldest();
        return true;
    }

    // Hands the text gathered so far to the deflater, and writes what it has ready.
    void deflateText() {
        if (!ready_ || failed_ || used_ == 0) {
            used_ = 0;
            return;
        }
        while (deflater_->mustTake(used_) && takeOutput(true)) {
        }
        if (!failed_)
            deflater_->append(reinterpret_cast<const std::uint8_t*>(text_), used_);
        while (!failed_ && takeOutput(false)) {
        }
        used_ = 0;
    }

    HPDF_Dict contents_;
    std::optional<formats::ParallelDeflate> deflater_;
    bool ready_ = false;
    bool failed_ = false;
    char text_[1 << 14];
    std::size_t used_ = 0;
    bool any_ = false;
};

constexpr HPDF_REAL kCaptionSize = 8;
constexpr HPDF_REAL kSmallestCaptionSize = 5;

// The caption's words: split at blanks, except blanks inside shell quotes ('a b' and
// $'a\'b'), so that a line never breaks a value that a person retypes.
std::vector<std::string> captionWords(const std::string& text) {
    std::vector<std::string> words(1);
    enum class Quote { None, Single, AnsiC } quote = Quote::None;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == Quote::None && c == ' ') {
            words.emplace_back();
            continue;
        }
        words.back() += c;
        if (quote == Quote::AnsiC && c == '\\' && i + 1 < text.size()) {
            words.back() += text[++i];
        } else if (c == '\'') {
            if (quote != Quote::None)
                quote = Quote::None;
            else
                quote = i > 0 && text[i - 1] == '$' ? Quote::AnsiC : Quote::Single;
        }
    }
    return words;
}

// The caption's lines at `size`: the whole text when it fits `width`, otherwise broken
// between words (a word wider than the line stands alone).
std::vector<std::string> captionLines(HPDF_Font font, const std::string& text, HPDF_REAL size,
                                      HPDF_REAL width) {
    const auto widthOf = [&](const std::string& line) {
        const HPDF_TextWidth measured =
            HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(line.data()),
                                static_cast<HPDF_UINT>(line.size()));
        return static_cast<HPDF_REAL>(measured.width) * size / 1000;
    };
    std::vector<std::string> lines(1);
    bool first = true;
    for (const std::string& word : captionWords(text)) {
        std::string& line = lines.back();
        std::string longer = line;
        if (!first)
            longer += ' ';
        longer += word;
        if (!first && widthOf(longer) > width)
            lines.push_back(word);
        else
            line = std::move(longer);
        first = false;
    }
    return lines;
}

// Where a page's maze and caption go, in points from the page's lower left corner.
struct Layout {
    HPDF_REAL cell = 0;
    HPDF_REAL left = 0;
    HPDF_REAL top = 0;
    HPDF_REAL captionSize = kCaptionSize;
    std::vector<std::string> caption;
};

Layout layOut(const mazegen_pdf_job_v1& job, HPDF_Font font, uint32_t columns, uint32_t rows,
              const std::string& caption) {
    Layout layout;
    const auto margin = static_cast<HPDF_REAL>(job.margin);
    const HPDF_REAL width = static_cast<HPDF_REAL>(job.page_width) - 2 * margin;
    // A long caption is made smaller before it takes a second line.
    for (layout.captionSize = kCaptionSize;; layout.captionSize -= 0.5f) {
        layout.caption = captionLines(font, caption, layout.captionSize, width);
        if (layout.caption.size() == 1 || layout.captionSize <= kSmallestCaptionSize)
            break;
    }
    const HPDF_REAL captionHeight =
        static_cast<HPDF_REAL>(layout.caption.size()) * layout.captionSize * 1.25f +
        layout.captionSize;
    const HPDF_REAL height = static_cast<HPDF_REAL>(job.page_height) - 2 * margin - captionHeight;
    layout.cell = std::max(0.0f, std::min(width / static_cast<HPDF_REAL>(columns),
                                          height / static_cast<HPDF_REAL>(rows)));
    const HPDF_REAL mazeWidth = layout.cell * static_cast<HPDF_REAL>(columns);
    const HPDF_REAL mazeHeight = layout.cell * static_cast<HPDF_REAL>(rows);
    layout.left = margin + (width - mazeWidth) / 2;
    layout.top = static_cast<HPDF_REAL>(job.page_height) - margin - (height - mazeHeight) / 2;
    return layout;
}

HPDF_Page newPage(const mazegen_pdf_job_v1& job, HPDF_Doc pdf, HPDF_Page before) {
    HPDF_Page page = before == nullptr ? HPDF_AddPage(pdf) : HPDF_InsertPage(pdf, before);
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(job.page_width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(job.page_height));
    return page;
}

// Starts the maze on `page`: the passage colour under it all, then coordinates in cells
// from its top left corner, y downwards, and the wall colour.
void beginMaze(const mazegen_pdf_job_v1& job, HPDF_Page page, const Layout& layout,
               uint32_t columns, uint32_t rows) {
    HPDF_Page_GSave(page);
    HPDF_Page_Concat(page, layout.cell, 0, 0, -layout.cell, layout.left, layout.top);
    setFill(page, job.passage);
    HPDF_Page_Rectangle(page, 0, 0, static_cast<HPDF_REAL>(columns), static_cast<HPDF_REAL>(rows));
    HPDF_Page_Fill(page);
    setFill(page, job.wall);
}

// Each line centred, or from the left margin when it is wider than the page allows.
void writeCaption(const mazegen_pdf_job_v1& job, HPDF_Page page, HPDF_Font font,
                  const Layout& layout, uint32_t rows) {
    HPDF_Page_SetRGBFill(page, 0, 0, 0);
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, layout.captionSize);
    HPDF_REAL baseline =
        layout.top - layout.cell * static_cast<HPDF_REAL>(rows) - layout.captionSize * 1.75f;
    for (const std::string& line : layout.caption) {
        const HPDF_REAL width = HPDF_Page_TextWidth(page, line.c_str());
        const HPDF_REAL left =
            std::max(static_cast<HPDF_REAL>(job.margin), (HPDF_Page_GetWidth(page) - width) / 2);
        HPDF_Page_TextOut(page, left, baseline, line.c_str());
        baseline -= layout.captionSize * 1.25f;
    }
    HPDF_Page_EndText(page);
}

// Draws maze `index` on its page, and on its answer page when the job has them, reading
// each row once.
// Returns false when the maze could not be made (the job knows why) or the drawing
// failed (`failure` says why).
bool drawMaze(const mazegen_pdf_job_v1& job, HPDF_Doc pdf, HPDF_Font font, uint32_t index,
              HPDF_Page& firstAnswer, std::string& failure) {
    mazegen_pdf_maze_v1 maze{};
    if (job.make_maze(job.context, index, &maze) != 0)
        return false;
    // Maze pages go before the first answer page, answer pages after the last one.
    HPDF_Page page = newPage(job, pdf, firstAnswer);
    const Layout layout =
        layOut(job, font, maze.columns, maze.rows, winAnsi(job.caption(job.context, index, 0)));
    HPDF_Page answer = nullptr;
    Layout answerLayout;
    if (job.answers) {
        answer = newPage(job, pdf, nullptr);
        if (firstAnswer == nullptr)
            firstAnswer = answer;
        answerLayout =
            layOut(job, font, maze.columns, maze.rows, winAnsi(job.caption(job.context, index, 1)));
    }
    beginMaze(job, page, layout, maze.columns, maze.rows);
    if (answer != nullptr)
        beginMaze(job, answer, answerLayout, maze.columns, maze.rows);

    std::vector<char> cells(maze.columns);
    formats::CellSegments walls(maze.columns);
    formats::CellSegments path(maze.columns);
    // The path is filled after the walls, so its rectangles wait; there are few.
    std::vector<formats::CellSegment> pathSegments;
    // The answer page draws its walls from the maze page's stream: they are deflated
    // once and stored once.
    Rectangles wallRectangles(page);
    const char* const kNoStream = "the PDF library could not start a page's content stream";
    if (!wallRectangles.ok() ||
        (answer != nullptr &&
         HPDF_Page_Insert_Shared_Content_Stream(answer, wallRectangles.contents()) != HPDF_OK)) {
        failure = kNoStream;
        return false;
    }
    const auto addWall = [&wallRectangles](const formats::CellSegment& segment) {
        wallRectangles.add(segment);
    };
    const auto addPath = [&](const formats::CellSegment& segment) {
        pathSegments.push_back(segment);
    };
    for (uint32_t y = 0; y < maze.rows; ++y) {
        maze.read_row(maze.context, y, cells.data());
        walls.addRow(y, cells.data(), maze::kWallCell, addWall);
        if (answer != nullptr)
            path.addRow(y, cells.data(), '+', addPath);
    }
    walls.finish(maze.rows, addWall);
    path.finish(maze.rows, addPath);

    wallRectangles.fill(page);
    if (!wallRectangles.ok()) {
        failure = kNoStream;
        return false;
    }
    if (answer != nullptr && !pathSegments.empty()) {
        setFill(answer, job.path);
        Rectangles solution(answer);
        for (const formats::CellSegment& segment : pathSegments)
            solution.add(segment);
        solution.fill(answer);
        if (!solution.ok()) {
            failure = kNoStream;
            return false;
        }
    }
    HPDF_Page_GRestore(page);
    writeCaption(job, page, font, layout, maze.rows);
    if (answer != nullptr) {
        HPDF_Page_GRestore(answer);
        writeCaption(job, answer, font, answerLayout, maze.rows);
    }
    return true;
}

int fail(char* error, std::size_t errorSize, const std::string& reason) {
    if (errorSize > 0)
        std::snprintf(error, errorSize, "%s", reason.c_str());
    return 1;
}

int writeDocument(const mazegen_pdf_job_v1* job, char* error, size_t error_size) {
    LibraryError libraryError;
    HPDF_Doc pdf = HPDF_New(onError, &libraryError);
    if (pdf == nullptr)
        return MAZEGEN_PDF_OUT_OF_MEMORY;
    // One document, freed on every way out.
    struct Document {
        HPDF_Doc pdf;
        ~Document() { HPDF_Free(pdf); }
    } document{pdf};

    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    HPDF_Page firstAnswer = nullptr;
    for (uint32_t index = 0; index < job->count && libraryError.code == HPDF_OK; ++index) {
        std::string failure;
        if (!drawMaze(*job, pdf, font, index, firstAnswer, failure))
            return failure.empty() ? 1 : fail(error, error_size, failure);
    }
    static constexpr HPDF_InfoType kFields[] = {HPDF_INFO_TITLE, HPDF_INFO_SUBJECT,
                                                HPDF_INFO_CREATOR, HPDF_INFO_KEYWORDS};
    for (int field = 0; field < 4 && libraryError.code == HPDF_OK; ++field)
        HPDF_SetInfoAttr(pdf, kFields[field], job->info(job->context, field));
    if (libraryError.code == HPDF_OK)
        HPDF_SaveToStream(pdf);
    if (libraryError.code == HPDF_FAILD_TO_ALLOC_MEM)
        return MAZEGEN_PDF_OUT_OF_MEMORY;
    if (libraryError.code != HPDF_OK) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "the PDF library failed (error 0x%04X, detail %u)",
                      static_cast<unsigned>(libraryError.code),
                      static_cast<unsigned>(libraryError.detail));
        return fail(error, error_size, reason);
    }
    HPDF_ResetStream(pdf);
    std::vector<HPDF_BYTE> piece(std::size_t{1} << 16);
    while (true) {
        auto size = static_cast<HPDF_UINT32>(piece.size());
        const HPDF_STATUS status = HPDF_ReadFromStream(pdf, piece.data(), &size);
        if (size > 0 && job->write(job->context, piece.data(), size) != 0)
            return 1;
        if (status != HPDF_OK || size == 0)
            break;
    }
    return 0;
}

}  // namespace

// Nothing may unwind out of the module: its caller may be built with another runtime.
extern "C" __attribute__((visibility("default"))) int mazegen_pdf_write_v1(
    const mazegen_pdf_job_v1* job, char* error, size_t error_size) {
    if (error_size > 0)
        error[0] = '\0';
    if (job == nullptr || job->size != sizeof(mazegen_pdf_job_v1))
        return fail(error, error_size, "the PDF module does not match the program");
    try {
        return writeDocument(job, error, error_size);
    } catch (const std::bad_alloc&) {
        return MAZEGEN_PDF_OUT_OF_MEMORY;
    } catch (...) {
        return fail(error, error_size, "the PDF module failed");
    }
}
