// mazegen-tables: prints what the option table gives other programs, to keep the
// checked-in copies current: `mazegen-tables completion > data/mazegen-cli.bash-completion`,
// `mazegen-tables dictionary > fuzz/command_line.dict`.
#include <iostream>
#include <string_view>

#include "cli/table_texts.h"

int main(int argc, char** argv) {
    const std::string_view what = argc == 2 ? argv[1] : "";
    if (what == "completion")
        std::cout << cli::completionScript();
    else if (what == "dictionary")
        std::cout << cli::fuzzDictionary();
    else {
        std::cerr << "usage: mazegen-tables completion|dictionary\n";
        return 2;
    }
    return 0;
}
