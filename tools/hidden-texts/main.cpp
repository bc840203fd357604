// Build-time tool for the hidden texts.
//
//   lowtide-hidden-texts generate <table> <header> <source>
//       writes the stored forms of every text in the table as byte arrays
//   lowtide-hidden-texts scan <table> <file or folder>...
//       fails when any hidden text of the table appears verbatim in the given files

#include "HiddenTextEncoder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

namespace
{
struct TableEntry
{
    std::string name;
    bool published = false;
    std::string text;
};

[[noreturn]] void fail (const std::string& message)
{
    throw std::runtime_error (message);
}

bool isIdentifier (const std::string& name)
{
    const auto isWordCharacter = [] (unsigned char c) { return std::isalnum (c) || c == '_'; };
    return ! name.empty() && ! std::isdigit (static_cast<unsigned char> (name.front()))
           && std::all_of (name.begin(), name.end(), isWordCharacter);
}

std::string readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        fail ("cannot read " + path.string());

    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<TableEntry> readTable (const std::filesystem::path& path)
{
    std::istringstream lines (readFile (path));
    std::vector<TableEntry> entries;
    std::set<std::string> names;
    std::string line;
    int lineNumber = 0;

    while (std::getline (lines, line))
    {
        ++lineNumber;
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;

        const auto where = path.string() + ":" + std::to_string (lineNumber) + ": ";
        const auto firstTab = line.find ('\t');
        const auto secondTab = firstTab == std::string::npos ? std::string::npos : line.find ('\t', firstTab + 1);
        if (secondTab == std::string::npos)
            fail (where + "expected name, visibility and text separated by tabs");

        TableEntry entry { line.substr (0, firstTab), false, line.substr (secondTab + 1) };
        const auto visibility = line.substr (firstTab + 1, secondTab - firstTab - 1);

        if (! isIdentifier (entry.name))
            fail (where + "the name must be an identifier");
        if (! names.insert (entry.name).second)
            fail (where + "the name " + entry.name + " is used twice");
        if (visibility != "hidden" && visibility != "published")
            fail (where + "visibility must be hidden or published");
        if (entry.text.size() > HiddenTextCodec::maxTextBytes)
            fail (where + "the text is longer than a block can hold");

        entry.published = visibility == "published";
        entries.push_back (std::move (entry));
    }

    return entries;
}

void writeFile (const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << content;
    if (! out)
        fail ("cannot write " + path.string());
}

std::string byteList (const std::vector<std::uint8_t>& bytes)
{
    std::ostringstream list;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        list << (i % 16 == 0 ? "\n    " : " ") << "0x" << std::hex;
        list.width (2);
        list.fill ('0');
        list << static_cast<unsigned> (bytes[i]) << (i + 1 < bytes.size() ? "," : "");
    }
    return list.str();
}

int writeStoredTexts (const std::filesystem::path& table, const std::filesystem::path& header, const std::filesystem::path& source)
{
    const auto entries = readTable (table);
    const std::string banner = "// Generated at build time from " + table.filename().string() + ". Do not edit.\n";

    std::ostringstream declarations;
    declarations << banner << "#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
                 << "namespace HiddenTextStore\n{\n"
                 << "using StoredText = std::array<std::uint8_t, " << HiddenTextCodec::storedLength << ">;\n\n";
    for (const auto& entry : entries)
        declarations << "extern const StoredText " << entry.name << ";\n";
    declarations << "} // namespace HiddenTextStore\n";

    std::ostringstream definitions;
    definitions << banner << "#include \"" << header.filename().string() << "\"\n\nnamespace HiddenTextStore\n{\n";
    for (const auto& entry : entries)
        definitions << "const StoredText " << entry.name << " {" << byteList (HiddenTextEncoder::encode (entry.text)) << " };\n\n";
    definitions << "} // namespace HiddenTextStore\n";

    writeFile (header, declarations.str());
    writeFile (source, definitions.str());
    return 0;
}

// Every regular file below the given paths; a missing path is an error, because a check
// that looks at nothing would pass for the wrong reason.
std::vector<std::filesystem::path> filesToScan (const std::vector<std::filesystem::path>& paths)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;

    for (const auto& path : paths)
    {
        if (fs::is_regular_file (path))
        {
            files.push_back (path);
        }
        else if (fs::is_directory (path))
        {
            for (const auto& item : fs::recursive_directory_iterator (path))
                if (item.is_regular_file())
                    files.push_back (item.path());
        }
        else
        {
            fail ("nothing to scan at " + path.string());
        }
    }

    if (files.empty())
        fail ("no files to scan");

    return files;
}

int scanForPlainTexts (const std::filesystem::path& table, const std::vector<std::filesystem::path>& paths)
{
    const auto entries = readTable (table);
    int found = 0;

    for (const auto& file : filesToScan (paths))
    {
        const auto content = readFile (file);
        for (const auto& entry : entries)
        {
            if (entry.published || entry.text.empty())
                continue;

            const std::boyer_moore_horspool_searcher searcher (entry.text.begin(), entry.text.end());
            if (std::search (content.begin(), content.end(), searcher) != content.end())
            {
                std::cerr << file.string() << ": contains the plain text of " << entry.name << "\n";
                ++found;
            }
        }
        std::cout << "scanned " << file.string() << "\n";
    }

    return found == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    try
    {
        if (args.size() == 4 && args[0] == "generate")
            return writeStoredTexts (args[1], args[2], args[3]);

        if (args.size() >= 3 && args[0] == "scan")
            return scanForPlainTexts (args[1], { args.begin() + 2, args.end() });
    }
    catch (const std::exception& error)
    {
        std::cerr << "lowtide-hidden-texts: " << error.what() << "\n";
        return 2;
    }

    std::cerr << "usage: lowtide-hidden-texts generate <table> <header> <source>\n"
                 "       lowtide-hidden-texts scan <table> <file or folder>...\n";
    return 2;
}
