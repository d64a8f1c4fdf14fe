// Build step: turns a text file into a C++ constant std::string_view.
// Usage: embed_text INPUT OUTPUT SYMBOL
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: embed_text INPUT OUTPUT SYMBOL\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "embed_text: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    std::ofstream out(argv[2], std::ios::binary);
    out << "// Generated from " << argv[1] << " by embed_text; do not edit.\n"
        << "#include <string_view>\n"
        << "static const char kText[] = {";
    for (size_t i = 0; i < text.size(); ++i)
        out << (i % 20 == 0 ? "\n    " : " ") << int(static_cast<unsigned char>(text[i])) << ",";
    out << "\n    0};\n"
        << "extern const std::string_view " << argv[3] << "(kText, " << text.size() << ");\n";
    return out ? 0 : 1;
}
