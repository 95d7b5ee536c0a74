// Draws every picture the program ships.
//
//   picture_generator --source <file.cpp> --skin <folder>
//
// writes the bitmap resources as a C++ source (PNG streams in tables sorted by
// number and by name, and the cursors with their hot spots, for the program's
// GlyphResources.h) and the skin
// pictures as BMP files into the folder. The same build draws the same bytes.

#include "PictureDrawing.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void AppendBytes(std::ostringstream& out, const std::string& name, const std::vector<unsigned char>& bytes)
{
    out << "const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0)
            out << "\n   ";
        out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n";
}

bool WriteSource(const std::string& path)
{
    auto glyphs = DrawGlyphs();
    std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto named = DrawNamedPictures();
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::ostringstream out;
    out << "// Drawn by tools/picture_generator; do not edit.\n"
        << "#include \"GlyphResources.h\"\n\nnamespace {\n\n";
    for (const auto& [id, picture] : glyphs)
        AppendBytes(out, "glyph" + std::to_string(id), EncodePng(picture));
    for (const auto& [name, picture] : named)
        AppendBytes(out, "picture" + name, EncodePng(picture));
    out << "\n} // namespace\n\nconst GlyphResource GlyphResourceTable[] = {\n";
    for (const auto& [id, picture] : glyphs)
        out << "    {" << id << ", glyph" << id << ", sizeof glyph" << id << "},\n";
    out << "};\nconst size_t GlyphResourceCount = " << glyphs.size() << ";\n\n"
        << "const NamedPictureResource NamedPictureTable[] = {\n";
    for (const auto& [name, picture] : named)
        out << "    {\"" << name << "\", picture" << name << ", sizeof picture" << name << "},\n";
    out << "};\nconst size_t NamedPictureCount = " << named.size() << ";\n";
    out << "\nnamespace {\n";
    const auto cursors = DrawCursors();
    for (const auto& cursor : cursors)
        AppendBytes(out, "cursor" + std::to_string(cursor.Number), EncodePng(cursor.Picture));
    out << "} // namespace\n\nconst CursorResource CursorResourceTable[] = {\n";
    for (const auto& cursor : cursors)
        out << "    {" << cursor.Number << ", \"" << cursor.Name << "\", cursor" << cursor.Number << ", sizeof cursor"
            << cursor.Number << ", " << cursor.HotSpot.x() << ", " << cursor.HotSpot.y() << "},\n";
    out << "};\nconst size_t CursorResourceCount = " << cursors.size() << ";\n";

    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.good()) {
            std::fprintf(stderr, "picture_generator: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool WriteSkin(const std::string& folder)
{
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        std::fprintf(stderr, "picture_generator: cannot create %s\n", folder.c_str());
        return false;
    }
    for (const auto& [name, picture] : DrawSkinPictures()) {
        const QString path = QString::fromStdString(folder + "/" + name);
        if (!picture.save(path, "BMP")) {
            std::fprintf(stderr, "picture_generator: cannot write %s\n", path.toLocal8Bit().constData());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string source;
    std::string skin;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--source")
            source = argv[i + 1];
        else if (option == "--skin")
            skin = argv[i + 1];
    }
    if (source.empty() || skin.empty()) {
        std::fprintf(stderr, "usage: picture_generator --source <file.cpp> --skin <folder>\n");
        return 2;
    }
    const std::string sourceFolder = source.substr(0, source.find_last_of('/'));
    if (!sourceFolder.empty() && !QDir().mkpath(QString::fromStdString(sourceFolder))) {
        std::fprintf(stderr, "picture_generator: cannot create %s\n", sourceFolder.c_str());
        return 1;
    }
    return WriteSource(source) && WriteSkin(skin) ? 0 : 1;
}
