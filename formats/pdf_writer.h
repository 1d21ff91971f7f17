// Writing a PDF from the tool: the page sizes it takes, and the module that does the
// drawing (formats/pdf_format.h), loaded only when a PDF is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/document.h"
#include "formats/row_source.h"

struct mazegen_pdf_job_v2;

namespace formats {

// The Info Keywords of a PDF the tool writes start with this, followed by the metadata
// packed as "key=value ..." (formats/metadata_text.h). Keywords because the Info
// dictionary is never compressed: the settings can be found again by scanning the file.
inline constexpr std::string_view kPdfSettingsMarker = "mazegen-settings ";

// The largest maze side a PDF takes, and the most cells a document takes in all:
// beyond that a cell is smaller than a printer's dot and the file larger than is of use.
inline constexpr std::uint32_t kMaxPdfSide = 4096;
inline constexpr std::uint64_t kMaxPdfCells = std::uint64_t{4096} * 4096;

inline constexpr double kMinPageSideMm = 50;
inline constexpr double kMaxPageSideMm = 2000;

// Reads a page size: "a4" (210 x 297 mm), "letter" (8.5 x 11 inches), "a4-landscape"
// and "letter-landscape" (the same turned: 297 x 210 mm, 11 x 8.5 inches), or "WxHmm" with
// each side a decimal number of millimetres from 50 to 2000 ("148x210mm",
// "215.9x279.4mm"); in any case. Returns nullopt for anything else.
std::optional<PageSize> parsePageSize(std::string_view text);

// The PDF module, loaded; a handle to copy freely. Loading it again returns the same
// module.
class PdfModule {
  public:
    // Where the module is: "mazegen/modules/mazegen-pdf.so" from the folder of the shared
    // library libmazegen when this code runs in it (found through dladdr), so that any
    // program using the library finds it; in a program linked with the code itself,
    // "../lib/mazegen/modules/mazegen-pdf.so" (as installed, with the system's library
    // folder) from the program's folder (/proc/self/exe). The build tree has the same
    // layout.
    static std::string path();

    // Loads the module, or returns what is wrong in words for the user:
    // "PDF output needs <path>, which is missing", or why it did not load.
    struct Loaded;
    static Loaded load();

    // About the most memory writing a document takes besides its mazes: the PDF library
    // keeps the whole document until it is written out, its pages' drawing deflated,
    // measured at about three quarters of a byte a cell of the maze pages (an answer page
    // draws its maze page's walls), and the module and its libraries take about 3 MiB.
    static std::uint64_t estimatedBytes(std::uint64_t cellsOnAllPages) {
        return cellsOnAllPages * 3 / 4 + (std::uint64_t{3} << 20);
    }

    // Writes `document` as a PDF: a page for each maze, then, with style().solution, an
    // answer page for each; all pages of style().page, each maze scaled to fit within the
    // margins with square cells, under a header of its page's words (a maze page also
    // asks for the pupil's name and the date), above a footer of its command, and with its
    // doors marked "Start" and "Finish" beside it when it has a way through. The Info
    // dictionary holds the
    // title, the command as subject, the creator, and kPdfSettingsMarker and the packed
    // metadata as keywords. `progress` is told the rows read so far over all mazes.
    // Returns nothing when done, the sink's reason when a write fails, the module's reason
    // when it fails. What document.make() throws is thrown again once the module has
    // stopped, never through it; memory the module could not have is std::bad_alloc.
    std::optional<std::string> write(Document& document, ByteSink& sink,
                                     const RowProgress& progress = {}) const;

  private:
    using Entry = int (*)(const mazegen_pdf_job_v2*, char*, std::size_t);
    explicit PdfModule(Entry entry) : entry_(entry) {}
    Entry entry_;
};

struct PdfModule::Loaded {
    std::optional<PdfModule> module;
    std::string failure;
};

}  // namespace formats
