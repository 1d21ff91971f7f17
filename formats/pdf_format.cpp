// mazegen-pdf.so: the PDF writer, loaded by mazegen-cli only when it writes a PDF. It
// draws with libharu: each maze as filled rectangles along runs of cells
// (formats/cell_segments.h) in one path a colour, scaled to fit the page with square
// cells, centred between a header for the pupil and a footer with its command, its doors
// marked beside it; page streams compressed.
#include <hpdf.h>
#include <hpdf_pages.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "formats/cell_segments.h"
#include "formats/parallel_deflate.h"
#include "formats/pdf_format.h"
#include "formats/pdf_writer.h"
#include "formats/populated_bytes.h"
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

// libdeflate makes each piece of a page's drawing a zlib stream of its own: at its fastest
// level, on a 2048² maze's walls, in half of zlib's level 1 time and 13 % fewer bytes.
// ISA-L's level 1 took 0.6 of libdeflate's time, but the Huffman codes it chose for a piece
// hung now and then on where its state lay in memory: the same page deflated to other
// bytes from one run to the next. libdeflate's output is the input's alone.
void* newCompressor(int level) {
    return libdeflate_alloc_compressor(level);
}

void freeCompressor(void* compressor) {
    libdeflate_free_compressor(static_cast<libdeflate_compressor*>(compressor));
}

std::size_t compressedBound(std::size_t size) {
    return libdeflate_zlib_compress_bound(nullptr, size);
}

std::size_t compressPiece(void* compressor, const std::uint8_t* in, std::size_t size,
                          std::uint8_t* out, std::size_t capacity) {
    return libdeflate_zlib_compress(static_cast<libdeflate_compressor*>(compressor), in, size, out,
                                    capacity);
}

constexpr formats::ParallelDeflate::PieceCoder kLibdeflate{newCompressor, freeCompressor,
                                                           compressedBound, compressPiece};

// The deflated pieces of the pages' walls, kept here until the document is saved, each
// read by a stream of libharu's: its memory streams copy what they hold a byte at a time,
// in and out again, which took a 2048² maze's run several milliseconds. Must outlive the
// document.
class PieceStore {
  public:
    PieceStore() = default;
    PieceStore(const PieceStore&) = delete;
    PieceStore& operator=(const PieceStore&) = delete;

    // Copies `bytes` here and returns a stream of the document's that reads them; nullptr
    // when memory ran out.
    HPDF_Stream keep(HPDF_MMgr mmgr, std::span<const std::uint8_t> bytes) {
        try {
            if (blocks_.empty() || blocks_.back().used + bytes.size() > blocks_.back().size) {
                // Each block twice the last, up to a mebibyte: a small document maps
                // little, a large one few blocks.
                const std::size_t last =
                    blocks_.empty() ? kFirstBlockBytes / 2 : blocks_.back().size;
                blocks_.emplace_back(
                    std::max(std::min(2 * last, kLargestBlockBytes), bytes.size()));
            }
            Block& block = blocks_.back();
            std::uint8_t* at = block.bytes.data() + block.used;
            std::memcpy(at, bytes.data(), bytes.size());
            block.used += bytes.size();
            pieces_.push_back({at, bytes.size(), 0});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return HPDF_CallbackReader_New(mmgr, read, seek, tell, size, &pieces_.back());
    }

  private:
    struct Piece {
        const std::uint8_t* bytes;
        std::size_t size;
        std::size_t at;
    };

    static Piece& pieceOf(HPDF_Stream stream) { return *static_cast<Piece*>(stream->attr); }

    static HPDF_STATUS read(HPDF_Stream stream, HPDF_BYTE* into, HPDF_UINT* size) {
        Piece& piece = pieceOf(stream);
        const std::size_t part = std::min<std::size_t>(*size, piece.size - piece.at);
        std::memcpy(into, piece.bytes + piece.at, part);
        piece.at += part;
        *size = static_cast<HPDF_UINT>(part);
        return piece.at == piece.size ? HPDF_STREAM_EOF : HPDF_OK;
    }

    static HPDF_STATUS seek(HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode mode) {
        Piece& piece = pieceOf(stream);
        const auto from = mode == HPDF_SEEK_CUR   ? static_cast<std::int64_t>(piece.at)
                          : mode == HPDF_SEEK_END ? static_cast<std::int64_t>(piece.size)
                                                  : 0;
        const std::int64_t to = from + position;
        if (to < 0 || to > static_cast<std::int64_t>(piece.size))
            return HPDF_SetError(stream->error, HPDF_STREAM_EOF, 0);
        piece.at = static_cast<std::size_t>(to);
        return HPDF_OK;
    }

    static HPDF_INT32 tell(HPDF_Stream stream) {
        return static_cast<HPDF_INT32>(pieceOf(stream).at);
    }

    static HPDF_UINT32 size(HPDF_Stream stream) {
        return static_cast<HPDF_UINT32>(pieceOf(stream).size);
    }

    // Blocks are filled as they come, so their pages are made as they are mapped: one
    // call rather than a fault a page, which costs about twice as much here.
    struct Block {
        explicit Block(std::size_t bytesWanted) : bytes(bytesWanted), size(bytesWanted) {}
        formats::PopulatedBytes bytes;
        std::size_t size;
        std::size_t used = 0;
    };
    static constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
    static constexpr std::size_t kLargestBlockBytes = std::size_t{1} << 20;
    std::deque<Block> blocks_;
    // A deque, as each stream holds the address of its piece.
    std::deque<Piece> pieces_;
};

// The text of each number up to the largest side a page draws, a blank after it, in a
// word of its own (first character in the lowest byte) with its length in the top byte.
constexpr std::array<std::uint64_t, formats::kMaxPdfSide + 1> kDecimalTexts = [] {
    std::array<std::uint64_t, formats::kMaxPdfSide + 1> texts{};
    for (std::uint32_t n = 0; n < texts.size(); ++n) {
        std::uint32_t digits = 1;
        for (std::uint32_t rest = n / 10; rest != 0; rest /= 10)
            ++digits;
        std::uint64_t word = std::uint64_t{' '} << (8 * digits);
        std::uint32_t rest = n;
        for (std::uint32_t i = digits; i-- > 0; rest /= 10)
            word |= std::uint64_t{'0' + rest % 10} << (8 * i);
        texts[n] = word | std::uint64_t{digits + 1} << 56;
    }
    return texts;
}();

// Writes `number` and a blank at `p`, which has room for 8 bytes; returns the end of
// the blank. Every number a maze page draws, a cell's coordinate or a run's length, is
// at most its largest side, so it is one word of kDecimalTexts written with one store:
// the drawing thread then runs a third fewer instructions than formatting digit pairs
// (22 against 15 million at 1024², callgrind).
char* decimal(char* p, std::uint32_t number) {
    if (number < kDecimalTexts.size()) {
        const std::uint64_t word = kDecimalTexts[number];
        std::memcpy(p, &word, 8);
        return p + (word >> 56);
    }
    p = std::to_chars(p, p + 10, number).ptr;
    *p = ' ';
    return p + 1;
}

// Rectangles of one colour on a page, filled: "x y w h re" a line as HPDF_Page_Rectangle
// writes them (cell coordinates are whole numbers), then "f". A large maze has about a
// million of them. libharu formats each number through a cleared buffer and deflates a
// page at zlib's default level, which took nine tenths of a 2048² maze's run; here they
// are formatted straight into the deflater's input (decimal()) and deflated at libdeflate's
// fastest level by another thread while more are formatted, in pieces that are content
// streams of their own: a page's contents are the streams joined, and a path may run on
// from one into the next.
class Rectangles {
  public:
    // Ready to draw on `page`, the deflated pieces kept in `store`; ok() tells whether
    // the deflater could be had.
    Rectangles(HPDF_Page page, PieceStore& store) : page_(page), store_(store) {
        formats::ParallelDeflate::Settings settings;
        settings.level = 1;
        settings.pieceCoder = &kLibdeflate;
        // Deflating is most of the drawing's time: one more thread deflates while the
        // rows are formatted. A second gained nothing measurable on two cores beside the
        // thread that measures the maze, or with the solution, which is measured before
        // (a 2048² maze, runs of 31 in turns: 0.97 to 1.04), and costs its memory.
        settings.threads = std::thread::hardware_concurrency() > 1 ? 1 : 0;
        try {
            deflater_.emplace(kBatch, settings);
        } catch (const std::bad_alloc&) {
            return;
        }
        ready_ = true;
        nextBatch();
    }
    Rectangles(const Rectangles&) = delete;
    Rectangles& operator=(const Rectangles&) = delete;

    bool ok() const { return ready_ && !failed_; }

    void add(const formats::CellSegment& segment) {
        if (used_ > kBatch - kLongest) {
            deflateText();
            nextBatch();
        }
        char* p = batch_ + used_;
        p = decimal(p, segment.x);
        p = decimal(p, segment.y);
        if (segment.vertical) {
            std::memcpy(p, "1 ", 2);
            p = decimal(p + 2, segment.length);
        } else {
            p = decimal(p, segment.length);
            std::memcpy(p, "1 ", 2);
            p += 2;
        }
        std::memcpy(p, "re\n", 3);
        used_ = static_cast<std::size_t>(p + 3 - batch_);
        any_ = true;
    }

    // Fills the rectangles, if any, and ends the drawing; the page's next drawing goes
    // into a new stream of libharu's.
    void fill() {
        if (any_) {
            std::memcpy(batch_ + used_, "f\n", 2);
            used_ += 2;
        }
        deflateText();
        if (ready_ && !failed_) {
            deflater_->finish();
            while (takeOutput(true)) {
            }
        }
        if (newContentStream(page_, false) == nullptr)
            failed_ = true;
    }

    // Draws the same rectangles on `other` too, from the same streams (stored once),
    // after what `other` has drawn so far, which sets its own transformation and colour.
    // Precondition: fill() was called.
    void share(HPDF_Page other) {
        if (!ok() || streams_.empty())
            return;
        // The first stream makes the page's contents a list, followed by a new stream of
        // libharu's for what the page draws next; the others go before that one.
        if (HPDF_Page_Insert_Shared_Content_Stream(other, streams_.front()) != HPDF_OK) {
            failed_ = true;
            return;
        }
        const auto contents =
            static_cast<HPDF_Array>(HPDF_Dict_GetItem(other, "Contents", HPDF_OCLASS_ARRAY));
        const auto* attr = static_cast<const HPDF_PageAttr_Rec*>(other->attr);
        for (std::size_t i = 1; i < streams_.size() && !failed_; ++i) {
            if (contents == nullptr ||
                HPDF_Array_Insert(contents, attr->contents, streams_[i]) != HPDF_OK)
                failed_ = true;
        }
    }

  private:
    static constexpr std::size_t kLongest = 48;

    // Writes the oldest deflated piece as a stream of the page, waiting for it when
    // `wait`; false when none was ready or writing failed.
    bool takeOutput(bool wait) {
        const std::span<const std::uint8_t> bytes = deflater_->oldest(wait);
        if (deflater_->failed()) {
            failed_ = true;
            return false;
        }
        if (bytes.empty())
            return false;
        const HPDF_Dict stream = newContentStream(page_, true);
        const HPDF_Stream reader = stream != nullptr ? store_.keep(stream->mmgr, bytes) : nullptr;
        if (reader == nullptr) {
            failed_ = true;
            return false;
        }
        // The new stream reads the piece from the store instead. It was the page's
        // current one too: the page takes no drawing into the reader, until fill() starts
        // the next stream of libharu's.
        HPDF_Stream_Free(stream->stream);
        stream->stream = reader;
        static_cast<HPDF_PageAttr>(page_->attr)->stream = reader;
        streams_.push_back(stream);
        deflater_->dropOldest();
        return true;
    }

    // Hands the text written so far to the deflater, and writes what it has ready.
    void deflateText() {
        if (batch_ != scratch_)
            deflater_->commit(used_);
        used_ = 0;
        while (ok() && takeOutput(false)) {
        }
    }

    // Where the next text goes: straight into the deflater's input, waiting for room
    // there, rather than copied in (11.6 MB of it for a 2048² maze); into the scratch
    // buffer, to be dropped, where the drawing has failed.
    void nextBatch() {
        while (ok() && deflater_->mustTake(kBatch) && takeOutput(true)) {
        }
        batch_ = ok() ? reinterpret_cast<char*>(deflater_->room(kBatch)) : scratch_;
    }

    HPDF_Page page_;
    PieceStore& store_;
    std::vector<HPDF_Dict> streams_;
    std::optional<formats::ParallelDeflate> deflater_;
    bool ready_ = false;
    bool failed_ = false;
    static constexpr std::size_t kBatch = std::size_t{1} << 14;
    char scratch_[kBatch];
    char* batch_ = scratch_;
    std::size_t used_ = 0;
    bool any_ = false;
};

// The width of `text` in `font` at `size`, in points.
HPDF_REAL textWidth(HPDF_Font font, const std::string& text, HPDF_REAL size) {
    const HPDF_TextWidth measured = HPDF_Font_TextWidth(
        font, reinterpret_cast<const HPDF_BYTE*>(text.data()), static_cast<HPDF_UINT>(text.size()));
    return static_cast<HPDF_REAL>(measured.width) * size / 1000;
}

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
    const auto widthOf = [&](const std::string& line) { return textWidth(font, line, size); };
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

// Text placed on a page: its baseline's left end, in points from the lower left corner.
struct PlacedText {
    std::string text;
    HPDF_REAL x = 0;
    HPDF_REAL baseline = 0;
    HPDF_REAL size = 0;
    bool bold = false;
    // In a header line, set against the right margin.
    bool right = false;
};

constexpr HPDF_REAL kHeadingSize = 16;
constexpr HPDF_REAL kHeaderSize = 11;
constexpr HPDF_REAL kMarkSize = 10;
// Between pieces of text on one line, and between the header, the maze and the footer.
constexpr HPDF_REAL kTextGap = 12;
// Between the maze's edge and a door's arrow, and between the arrow and its word.
constexpr HPDF_REAL kMarkGap = 3;
// A door's arrow across a side above or below the maze; beside it, as long as its word.
constexpr HPDF_REAL kArrowLength = 14;

// The two fonts of a page; libharu hands out the same font of a document each time.
struct Fonts {
    HPDF_Font regular;
    HPDF_Font bold;
    explicit Fonts(HPDF_Doc pdf)
        : regular(HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding")),
          bold(HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding")) {}
    HPDF_Font of(const PlacedText& text) const { return text.bold ? bold : regular; }
};

// The words "Start" and "Finish" beside the doors, and the widest of them.
constexpr const char* kStartWord = "Start";
constexpr const char* kFinishWord = "Finish";

HPDF_REAL markWordWidth(const Fonts& fonts) {
    return std::max(textWidth(fonts.bold, kStartWord, kMarkSize),
                    textWidth(fonts.bold, kFinishWord, kMarkSize));
}

// Where a page's words and maze go, in points from the page's lower left corner.
struct Layout {
    HPDF_REAL cell = 0;
    HPDF_REAL left = 0;
    HPDF_REAL top = 0;
    HPDF_REAL captionSize = kCaptionSize;
    // What the header's and the marks' sizes are multiplied by: less than 1 on a page too
    // small for them beside the maze.
    HPDF_REAL scale = 1;
    // The header's and the footer's words.
    std::vector<PlacedText> words;
};

// The header: the heading with the page's place in the document on its right, then on a
// maze page blanks for the pupil's name and the date with the difficulty on the right.
// A line whose pieces do not fit the width side by side takes one line a piece. Returns
// the lowest point the header takes.
HPDF_REAL layOutHeader(const Fonts& fonts, HPDF_REAL left, HPDF_REAL width, HPDF_REAL top,
                       const std::string* words, bool answer, HPDF_REAL scale,
                       std::vector<PlacedText>& out) {
    const HPDF_REAL headingSize = kHeadingSize * scale;
    const HPDF_REAL headerSize = kHeaderSize * scale;
    const HPDF_REAL textGap = kTextGap * scale;
    HPDF_REAL baseline = top;
    HPDF_REAL lowest = top;
    // Pieces left to right, the last right-aligned when they share the line.
    const auto placeLine = [&](std::vector<PlacedText> pieces, HPDF_REAL size) {
        std::erase_if(pieces, [](const PlacedText& piece) { return piece.text.empty(); });
        if (pieces.empty())
            return;
        HPDF_REAL total = 0;
        for (const PlacedText& piece : pieces)
            total += textWidth(fonts.of(piece), piece.text, piece.size) + textGap;
        const bool together = total - textGap <= width;
        HPDF_REAL x = left;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            PlacedText& piece = pieces[i];
            const HPDF_REAL pieceWidth = textWidth(fonts.of(piece), piece.text, piece.size);
            if (i == 0 || !together) {
                baseline -= size * (i == 0 ? 1.45f : 1.3f);
                x = left;
            }
            piece.x = together && piece.right ? left + width - pieceWidth : x;
            piece.baseline = baseline;
            x += pieceWidth + textGap;
            out.push_back(std::move(piece));
        }
        lowest = baseline - size * 0.3f;
    };
    placeLine({{words[0], 0, 0, headingSize, true}, {words[1], 0, 0, headerSize, false, true}},
              headingSize);
    std::vector<PlacedText> second;
    if (!answer) {
        // Blanks long enough to write in, shortened to share the line with the rest.
        const HPDF_REAL blank = textWidth(fonts.regular, "_", headerSize);
        HPDF_REAL room = width - textWidth(fonts.regular, "Name  Date ", headerSize) - textGap;
        if (!words[2].empty())
            room -= textWidth(fonts.regular, words[2], headerSize) + textGap;
        const int blanks = std::clamp(static_cast<int>(room / blank), 12, 42);
        const auto blanksOf = [](int count) {
            return std::string(static_cast<std::size_t>(count), '_');
        };
        second.push_back({"Name " + blanksOf(blanks * 2 / 3), 0, 0, headerSize, false});
        second.push_back({"Date " + blanksOf(blanks - blanks * 2 / 3), 0, 0, headerSize, false});
    }
    second.push_back({words[2], 0, 0, headerSize, false, true});
    placeLine(std::move(second), headerSize * 1.3f);
    return lowest;
}

// The footer: the command, each line centred, or from the left margin when it is wider
// than the page allows; a long command is made smaller before it takes a second line.
// Returns the highest point the footer takes.
HPDF_REAL layOutFooter(const Fonts& fonts, HPDF_REAL left, HPDF_REAL width, HPDF_REAL bottom,
                       const std::string& command, Layout& layout) {
    std::vector<std::string> lines;
    for (layout.captionSize = kCaptionSize;; layout.captionSize -= 0.5f) {
        lines = captionLines(fonts.regular, command, layout.captionSize, width);
        if (lines.size() == 1 || layout.captionSize <= kSmallestCaptionSize)
            break;
    }
    const HPDF_REAL size = layout.captionSize;
    HPDF_REAL baseline =
        bottom + size * 0.3f + static_cast<HPDF_REAL>(lines.size() - 1) * size * 1.25f;
    const HPDF_REAL highest = baseline + size;
    for (std::string& line : lines) {
        const HPDF_REAL x =
            std::max(left, left + (width - textWidth(fonts.regular, line, size)) / 2);
        layout.words.push_back({std::move(line), x, baseline, size, false});
        baseline -= size * 1.25f;
    }
    return highest;
}

// The header, the footer, and the maze between them with square cells, centred; with a
// way through, a band on each side of the maze is kept for the doors' marks. On a page
// where they would leave the maze less than kLeastShare of the cell it has between the
// margins alone, the header and the marks are made smaller, down to kSmallestScale.
Layout layOut(const mazegen_pdf_job_v2& job, const Fonts& fonts, const mazegen_pdf_maze_v2& maze,
              uint32_t index, int answer) {
    constexpr HPDF_REAL kLeastShare = 0.6f;
    constexpr HPDF_REAL kSmallestScale = 0.4f;
    std::string words[4];
    for (int field = 0; field < 4; ++field)
        words[field] = winAnsi(job.page_text(job.context, index, answer, field));
    const auto margin = static_cast<HPDF_REAL>(job.margin);
    const auto pageHeight = static_cast<HPDF_REAL>(job.page_height);
    const HPDF_REAL width = static_cast<HPDF_REAL>(job.page_width) - 2 * margin;
    const auto columns = static_cast<HPDF_REAL>(maze.columns);
    const auto rows = static_cast<HPDF_REAL>(maze.rows);
    const HPDF_REAL alone = std::min(width / columns, (pageHeight - 2 * margin) / rows);
    Layout layout;
    for (HPDF_REAL scale = 1;; scale -= 0.15f) {
        layout = Layout{};
        layout.scale = std::max(scale, kSmallestScale);
        const HPDF_REAL headerBottom = layOutHeader(fonts, margin, width, pageHeight - margin,
                                                    words, answer != 0, layout.scale, layout.words);
        const HPDF_REAL footerTop = layOutFooter(fonts, margin, width, margin, words[3], layout);
        HPDF_REAL sideBand = 0;
        HPDF_REAL endBand = 0;
        if (maze.has_way) {
            sideBand = (markWordWidth(fonts) + 2 * kMarkGap) * layout.scale;
            endBand = (kArrowLength + 3 * kMarkGap + kMarkSize) * layout.scale;
        }
        const HPDF_REAL areaTop = headerBottom - kTextGap * layout.scale;
        const HPDF_REAL areaHeight = areaTop - (footerTop + kTextGap * layout.scale);
        layout.cell = std::max(
            0.0f, std::min((width - 2 * sideBand) / columns, (areaHeight - 2 * endBand) / rows));
        layout.left = margin + (width - layout.cell * columns) / 2;
        layout.top = areaTop - (areaHeight - layout.cell * rows) / 2;
        if (layout.cell >= kLeastShare * alone || layout.scale <= kSmallestScale)
            return layout;
    }
}

HPDF_Page newPage(const mazegen_pdf_job_v2& job, HPDF_Doc pdf, HPDF_Page before) {
    HPDF_Page page = before == nullptr ? HPDF_AddPage(pdf) : HPDF_InsertPage(pdf, before);
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(job.page_width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(job.page_height));
    return page;
}

// Starts the maze on `page`: the passage colour under it all, then coordinates in cells
// from its top left corner, y downwards, and the wall colour. It goes into `start`, the
// page's first content stream, before the walls' streams: the walls are drawn before
// the layout is known, which waits for the page's words (the maze's difficulty may still
// be measured while its walls are drawn).
void beginMaze(const mazegen_pdf_job_v2& job, HPDF_Page page, HPDF_Dict start, const Layout& layout,
               uint32_t columns, uint32_t rows) {
    auto* attr = static_cast<HPDF_PageAttr>(page->attr);
    const HPDF_Dict last = attr->contents;
    attr->contents = start;
    attr->stream = start->stream;
    HPDF_Page_GSave(page);
    HPDF_Page_Concat(page, layout.cell, 0, 0, -layout.cell, layout.left, layout.top);
    setFill(page, job.passage);
    HPDF_Page_Rectangle(page, 0, 0, static_cast<HPDF_REAL>(columns), static_cast<HPDF_REAL>(rows));
    HPDF_Page_Fill(page);
    setFill(page, job.wall);
    attr->contents = last;
    attr->stream = last->stream;
}

// The content stream `page` draws into now.
HPDF_Dict currentStream(HPDF_Page page) {
    return static_cast<HPDF_PageAttr>(page->attr)->contents;
}

// Draws `text` pieces in black.
void writeWords(HPDF_Page page, const Fonts& fonts, const std::vector<PlacedText>& words) {
    HPDF_Page_SetRGBFill(page, 0, 0, 0);
    HPDF_Page_BeginText(page);
    for (const PlacedText& word : words) {
        HPDF_Page_SetFontAndSize(page, fonts.of(word), word.size);
        HPDF_Page_TextOut(page, word.x, word.baseline, word.text.c_str());
    }
    HPDF_Page_EndText(page);
}

// An arrow in black from (fromX, fromY) to its head at (toX, toY), across or along the
// page, its line and head `scale` times their full size.
void drawArrow(HPDF_Page page, HPDF_REAL fromX, HPDF_REAL fromY, HPDF_REAL toX, HPDF_REAL toY,
               HPDF_REAL scale) {
    const HPDF_REAL headLength = 5 * scale;
    const HPDF_REAL headHalfWidth = 3 * scale;
    const HPDF_REAL length = std::abs(toX - fromX) + std::abs(toY - fromY);
    if (length <= 0)
        return;
    const HPDF_REAL dx = (toX - fromX) / length;
    const HPDF_REAL dy = (toY - fromY) / length;
    const HPDF_REAL head = std::min(headLength, length);
    const HPDF_REAL baseX = toX - dx * head;
    const HPDF_REAL baseY = toY - dy * head;
    HPDF_Page_SetRGBStroke(page, 0, 0, 0);
    HPDF_Page_SetRGBFill(page, 0, 0, 0);
    if (length > head) {
        HPDF_Page_SetLineWidth(page, 1.2f * scale);
        HPDF_Page_MoveTo(page, fromX, fromY);
        HPDF_Page_LineTo(page, baseX, baseY);
        HPDF_Page_Stroke(page);
    }
    HPDF_Page_MoveTo(page, toX, toY);
    HPDF_Page_LineTo(page, baseX - dy * headHalfWidth, baseY + dx * headHalfWidth);
    HPDF_Page_LineTo(page, baseX + dy * headHalfWidth, baseY - dx * headHalfWidth);
    HPDF_Page_Fill(page);
}

// The marks of a maze's way through: "Start" at the entrance with an arrow into the maze,
// "Finish" at the exit with an arrow out of it, each outside the maze on the side its
// door faces, the arrow ending just short of the door. A door faces a side when nothing
// but the shape's outside lies between it and that edge of the maze's rectangle. A cell
// with no such side (the start cell, where a centre door's way ends) is marked inside,
// within its passage — a square for the start, a dot for the finish — and the symbol is
// explained under the maze.
class WayMarks {
  public:
    explicit WayMarks(const mazegen_pdf_maze_v2& maze) : columns_(maze.columns), rows_(maze.rows) {
        if (maze.has_way) {
            ends_.push_back({maze.entrance_x, maze.entrance_y, true, {}, {}});
            ends_.push_back({maze.exit_x, maze.exit_y, false, {}, {}});
        }
    }

    // Keeps what of row y the marks need: the doors' rows and their columns' cells.
    void seeRow(uint32_t y, const char* cells) {
        for (End& end : ends_) {
            end.column += cells[end.x];
            if (y == end.y)
                end.row.assign(cells, columns_);
        }
    }

    // Draws the marks on a page laid out as `layout`, once every row was seen.
    void draw(HPDF_Page page, const Fonts& fonts, const Layout& layout) const {
        const HPDF_REAL cell = layout.cell;
        const HPDF_REAL left = layout.left;
        const HPDF_REAL right = left + cell * static_cast<HPDF_REAL>(columns_);
        const HPDF_REAL top = layout.top;
        const HPDF_REAL bottom = top - cell * static_cast<HPDF_REAL>(rows_);
        const HPDF_REAL scale = layout.scale;
        const HPDF_REAL markSize = kMarkSize * scale;
        const HPDF_REAL markGap = kMarkGap * scale;
        const HPDF_REAL arrowLength = kArrowLength * scale;
        const HPDF_REAL textGap = kTextGap * scale;
        const HPDF_REAL wordWidth = markWordWidth(fonts) * scale;
        const HPDF_REAL capital = markSize * 0.72f;
        std::vector<PlacedText> words;
        std::vector<const End*> inside;
        // Where each word is centred along a side above or below the maze, to part two.
        std::vector<std::pair<Side, std::size_t>> across;
        for (std::size_t i = 0; i < ends_.size(); ++i) {
            const End& end = ends_[i];
            const Side side = sideOf(end);
            const std::string word = end.entrance ? kStartWord : kFinishWord;
            const HPDF_REAL width = textWidth(fonts.bold, word, markSize);
            const HPDF_REAL x0 = left + cell * static_cast<HPDF_REAL>(end.x);
            const HPDF_REAL y0 = top - cell * static_cast<HPDF_REAL>(end.y);
            const HPDF_REAL middleX = x0 + cell / 2;
            const HPDF_REAL middleY = y0 - cell / 2;
            // The arrow's ends: at the door, and out in the band beside the maze.
            HPDF_REAL doorX = middleX, doorY = middleY, outX = middleX, outY = middleY;
            PlacedText placed{word, 0, 0, markSize, true};
            // Of two words beside the same side, the lower door's goes below its arrow.
            const End& other = ends_[1 - i];
            const bool lower =
                sideOf(other) == side && (end.y > other.y || (end.y == other.y && i == 1));
            const HPDF_REAL besideBaseline =
                lower ? middleY - 2 * markGap - capital : middleY + 2 * markGap;
            switch (side) {
                case Side::Left:
                    doorX = x0 - markGap;
                    outX = left - markGap - wordWidth;
                    placed.x = left - markGap - wordWidth / 2 - width / 2;
                    placed.baseline = besideBaseline;
                    break;
                case Side::Right:
                    doorX = x0 + cell + markGap;
                    outX = right + markGap + wordWidth;
                    placed.x = right + markGap + wordWidth / 2 - width / 2;
                    placed.baseline = besideBaseline;
                    break;
                case Side::Top:
                    doorY = y0 + markGap;
                    outY = top + markGap + arrowLength;
                    placed.x = middleX - width / 2;
                    placed.baseline = outY + markGap + markSize * 0.2f;
                    break;
                case Side::Bottom:
                    doorY = y0 - cell - markGap;
                    outY = bottom - markGap - arrowLength;
                    placed.x = middleX - width / 2;
                    placed.baseline = outY - markGap - capital;
                    break;
                case Side::Inside:
                    inside.push_back(&end);
                    drawSymbol(page, end.entrance, middleX, middleY, cell * 0.3f);
                    continue;
            }
            if (end.entrance)
                drawArrow(page, outX, outY, doorX, doorY, scale);
            else
                drawArrow(page, doorX, doorY, outX, outY, scale);
            if (side == Side::Top || side == Side::Bottom)
                across.emplace_back(side, words.size());
            words.push_back(std::move(placed));
        }
        // Two words above or below the maze that would touch are parted around their middle.
        if (across.size() == 2 && across[0].first == across[1].first) {
            PlacedText& a = words[across[0].second];
            PlacedText& b = words[across[1].second];
            PlacedText& first = a.x <= b.x ? a : b;
            PlacedText& second = a.x <= b.x ? b : a;
            const HPDF_REAL firstWidth = textWidth(fonts.bold, first.text, markSize);
            if (first.x + firstWidth + markGap > second.x) {
                const HPDF_REAL middle = (first.x + firstWidth + second.x) / 2;
                first.x = middle - markGap / 2 - firstWidth;
                second.x = middle + markGap / 2;
            }
        }
        // The symbols of cells marked inside, explained under the maze's left corner, or
        // its right one where a word stands under the left.
        if (!inside.empty()) {
            const HPDF_REAL baseline = bottom - 2 * markGap - arrowLength - capital;
            HPDF_REAL keyWidth = 0;
            for (const End* end : inside) {
                keyWidth +=
                    capital + markGap +
                    textWidth(fonts.bold, end->entrance ? kStartWord : kFinishWord, markSize) +
                    textGap;
            }
            HPDF_REAL x = left;
            for (const PlacedText& word : words) {
                if (std::abs(word.baseline - baseline) < markSize && word.x < left + keyWidth)
                    x = right - keyWidth + textGap;
            }
            for (const End* end : inside) {
                drawSymbol(page, end->entrance, x + capital / 2, baseline + capital / 2,
                           capital / 2);
                x += capital + markGap;
                PlacedText key{end->entrance ? kStartWord : kFinishWord, x, baseline, markSize,
                               true};
                x += textWidth(fonts.bold, key.text, markSize) + textGap;
                words.push_back(std::move(key));
            }
        }
        writeWords(page, fonts, words);
    }

  private:
    enum class Side { Left, Right, Top, Bottom, Inside };
    struct End {
        uint32_t x;
        uint32_t y;
        bool entrance;
        std::string row;
        std::string column;
    };

    static bool outsideOnly(std::string_view cells) {
        return cells.find_first_not_of(maze::kOutsideCell) == std::string_view::npos;
    }

    Side sideOf(const End& end) const {
        const std::string_view row = end.row;
        const std::string_view column = end.column;
        if (row.size() == columns_ && column.size() == rows_) {
            if (outsideOnly(row.substr(0, end.x)))
                return Side::Left;
            if (outsideOnly(row.substr(end.x + 1)))
                return Side::Right;
            if (outsideOnly(column.substr(0, end.y)))
                return Side::Top;
            if (outsideOnly(column.substr(end.y + 1)))
                return Side::Bottom;
        }
        return Side::Inside;
    }

    // A filled square (the start) or dot (the finish) of `radius` around (x, y).
    static void drawSymbol(HPDF_Page page, bool start, HPDF_REAL x, HPDF_REAL y, HPDF_REAL radius) {
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        if (start)
            HPDF_Page_Rectangle(page, x - radius, y - radius, 2 * radius, 2 * radius);
        else
            HPDF_Page_Circle(page, x, y, radius);
        HPDF_Page_Fill(page);
    }

    uint32_t columns_;
    uint32_t rows_;
    std::vector<End> ends_;
};

// Draws maze `index` on its page, and on its answer page when the job has them, reading
// each row once.
// Returns false when the maze could not be made (the job knows why) or the drawing
// failed (`failure` says why).
bool drawMaze(const mazegen_pdf_job_v2& job, HPDF_Doc pdf, const Fonts& fonts, PieceStore& store,
              uint32_t index, HPDF_Page& firstAnswer, std::string& failure) {
    mazegen_pdf_maze_v2 maze{};
    if (job.make_maze(job.context, index, &maze) != 0)
        return false;
    // Maze pages go before the first answer page, answer pages after the last one.
    HPDF_Page page = newPage(job, pdf, firstAnswer);
    const HPDF_Dict pageStart = currentStream(page);
    HPDF_Page answer = nullptr;
    HPDF_Dict answerStart = nullptr;
    if (job.answers) {
        answer = newPage(job, pdf, nullptr);
        answerStart = currentStream(answer);
        if (firstAnswer == nullptr)
            firstAnswer = answer;
    }

    std::vector<char> cells(maze.columns);
    WayMarks marks(maze);
    formats::CellSegments walls(maze.columns);
    formats::CellSegments path(maze.columns);
    // The path is filled after the walls, so its rectangles wait; there are few.
    std::vector<formats::CellSegment> pathSegments;
    // The answer page draws its walls from the maze page's streams: they are deflated
    // once and stored once.
    Rectangles wallRectangles(page, store);
    const char* const kNoStream = "the PDF library could not start a page's content stream";
    if (!wallRectangles.ok()) {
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
        marks.seeRow(y, cells.data());
        walls.addRow(y, cells.data(), maze::kWallCell, addWall);
        if (answer != nullptr)
            path.addRow(y, cells.data(), '+', addPath);
    }
    walls.finish(maze.rows, addWall);
    path.finish(maze.rows, addPath);

    wallRectangles.fill();
    if (answer != nullptr)
        wallRectangles.share(answer);
    if (!wallRectangles.ok()) {
        failure = kNoStream;
        return false;
    }
    const Layout layout = layOut(job, fonts, maze, index, 0);
    beginMaze(job, page, pageStart, layout, maze.columns, maze.rows);
    Layout answerLayout;
    if (answer != nullptr) {
        answerLayout = layOut(job, fonts, maze, index, 1);
        beginMaze(job, answer, answerStart, answerLayout, maze.columns, maze.rows);
    }
    if (answer != nullptr && !pathSegments.empty()) {
        setFill(answer, job.path);
        Rectangles solution(answer, store);
        for (const formats::CellSegment& segment : pathSegments)
            solution.add(segment);
        solution.fill();
        if (!solution.ok()) {
            failure = kNoStream;
            return false;
        }
    }
    HPDF_Page_GRestore(page);
    writeWords(page, fonts, layout.words);
    marks.draw(page, fonts, layout);
    if (answer != nullptr) {
        HPDF_Page_GRestore(answer);
        writeWords(answer, fonts, answerLayout.words);
        marks.draw(answer, fonts, answerLayout);
    }
    return true;
}

int fail(char* error, std::size_t errorSize, const std::string& reason) {
    if (errorSize > 0)
        std::snprintf(error, errorSize, "%s", reason.c_str());
    return 1;
}

// The file's bytes on their way to the job: libharu writes a token at a time, the job
// takes them a few dozen kibibytes at once.
struct Output {
    const mazegen_pdf_job_v2& job;
    std::vector<HPDF_BYTE> bytes = std::vector<HPDF_BYTE>(std::size_t{1} << 16);
    std::size_t used = 0;
    // The job could not take them: it knows why, and libharu's error that follows says
    // nothing more.
    bool failed = false;

    void flush() {
        if (used > 0 && !failed && job.write(job.context, bytes.data(), used) != 0)
            failed = true;
        used = 0;
    }
};

HPDF_STATUS writeOut(HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size) {
    auto* output = static_cast<Output*>(stream->attr);
    while (size > 0 && !output->failed) {
        if (output->used == output->bytes.size())
            output->flush();
        const std::size_t part = std::min<std::size_t>(size, output->bytes.size() - output->used);
        std::memcpy(output->bytes.data() + output->used, data, part);
        output->used += part;
        data += part;
        size -= static_cast<HPDF_UINT>(part);
    }
    return output->failed ? HPDF_FILE_IO_ERROR : HPDF_OK;
}

int writeDocument(const mazegen_pdf_job_v2* job, char* error, size_t error_size) {
    LibraryError libraryError;
    // Outlives the document, whose streams read from it.
    PieceStore store;
    HPDF_Doc pdf = HPDF_New(onError, &libraryError);
    if (pdf == nullptr)
        return MAZEGEN_PDF_OUT_OF_MEMORY;
    // One document, freed on every way out.
    struct Document {
        HPDF_Doc pdf;
        ~Document() { HPDF_Free(pdf); }
    } document{pdf};

    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    const Fonts fonts(pdf);
    HPDF_Page firstAnswer = nullptr;
    for (uint32_t index = 0; index < job->count && libraryError.code == HPDF_OK; ++index) {
        std::string failure;
        if (!drawMaze(*job, pdf, fonts, store, index, firstAnswer, failure))
            return failure.empty() ? 1 : fail(error, error_size, failure);
    }
    static constexpr HPDF_InfoType kFields[] = {HPDF_INFO_TITLE, HPDF_INFO_SUBJECT,
                                                HPDF_INFO_CREATOR, HPDF_INFO_KEYWORDS};
    for (int field = 0; field < 4 && libraryError.code == HPDF_OK; ++field)
        HPDF_SetInfoAttr(pdf, kFields[field], job->info(job->context, field));
    // The document is written through the job as libharu saves it, rather than saved
    // whole in memory first (as HPDF_SaveToStream does) and read out: a large maze's
    // mebibytes are then neither allocated nor copied twice more.
    Output output{*job};
    if (libraryError.code == HPDF_OK) {
        pdf->stream = HPDF_CallbackWriter_New(pdf->mmgr, writeOut, &output);
        if (pdf->stream == nullptr)
            return MAZEGEN_PDF_OUT_OF_MEMORY;
        if (HPDF_SaveToStream(pdf) == HPDF_OK && !output.failed)
            output.flush();
    }
    if (output.failed)
        return 1;
    if (libraryError.code == HPDF_FAILD_TO_ALLOC_MEM)
        return MAZEGEN_PDF_OUT_OF_MEMORY;
    if (libraryError.code != HPDF_OK) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "the PDF library failed (error 0x%04X, detail %u)",
                      static_cast<unsigned>(libraryError.code),
                      static_cast<unsigned>(libraryError.detail));
        return fail(error, error_size, reason);
    }
    return 0;
}

}  // namespace

// Nothing may unwind out of the module: its caller may be built with another runtime.
extern "C" __attribute__((visibility("default"))) int mazegen_pdf_write_v2(
    const mazegen_pdf_job_v2* job, char* error, size_t error_size) {
    if (error_size > 0)
        error[0] = '\0';
    if (job == nullptr || job->size != sizeof(mazegen_pdf_job_v2))
        return fail(error, error_size, "the PDF module does not match the program");
    try {
        return writeDocument(job, error, error_size);
    } catch (const std::bad_alloc&) {
        return MAZEGEN_PDF_OUT_OF_MEMORY;
    } catch (...) {
        return fail(error, error_size, "the PDF module failed");
    }
}
