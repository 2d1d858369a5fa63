// Writes quivvel-render's manual page: the template with its options made from the option
// table. The build runs it on the configured template.
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/parsing/manual_text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quivvel-manual TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    if (!in) {
        std::cerr << "quivvel-manual: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string made = cli::ManualWithOptions(page.str(), run::InitialSettings());
    if (made.empty()) {
        std::cerr << "quivvel-manual: " << argv[1] << " has no line '" << cli::kManualOptionsMarker
                  << "'\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << made;
    out.close();
    if (!out) {
        std::cerr << "quivvel-manual: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
