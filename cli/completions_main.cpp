// Writes quivvel-render's completion script for one shell; the build runs it for each.
#include <fstream>
#include <iostream>

#include "cli/parsing/completions.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quivvel-completions bash|zsh|fish OUTPUT\n";
        return 2;
    }
    const std::optional<std::string> script = cli::CompletionScript(argv[1]);
    if (!script) {
        std::cerr << "quivvel-completions: no completions for the shell '" << argv[1] << "'\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << *script;
    // Closing flushes what is still buffered, and a failure there sets the stream's error state,
    // so the one test below covers the open, the write and the flush together.
    out.close();
    if (!out) {
        std::cerr << "quivvel-completions: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
