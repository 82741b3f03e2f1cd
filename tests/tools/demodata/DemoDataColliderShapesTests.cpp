// The 2D colliders of the demo's descriptions. The builder attaches every component of a line
// before it applies the line's fields, so a 2D collider fits itself (Reset) to a renderer that
// has no sprite or mesh yet: a zero box, which loading widens to the smallest collider, too
// small for a pointer or a ray to find. A 2D collider beside a renderer therefore states its
// own shape in collider2d=.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// "key=value" tokens of a description line; a value in double quotes keeps its spaces and
// loses its quotes.
std::map<std::string, std::string> ColliderShapeLineFields(const std::string& line)
{
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const size_t equals = line.find('=', at);
        const size_t space = line.find(' ', at);
        if (equals == std::string::npos || (space != std::string::npos && space < equals))
        {
            at = space == std::string::npos ? line.size() : space;
            continue;
        }
        const std::string key = line.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        if (at < line.size() && line[at] == '"')
        {
            const size_t close = line.find('"', at + 1);
            value = line.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
            at = close == std::string::npos ? line.size() : close + 1;
        }
        else
        {
            const size_t end = line.find(' ', at);
            value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? line.size() : end;
        }
        fields[key] = value;
    }
    return fields;
}

std::vector<std::string> SplitColliderShapeList(const std::string& text, char separator)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t end = text.find(separator); ; end = text.find(separator, start))
    {
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return items;
}

// The collider2d= keys that give each fitted 2D collider its shape (an edge collider fitted to
// a zero box takes a usable default line, so it needs none).
const std::map<std::string, std::string> kShapeKeyOfCollider = {
    {"BoxCollider2D", "size"},
    {"CircleCollider2D", "radius"},
    {"PolygonCollider2D", "paths"},
};

// "file:line: object: message" for every 2D collider beside a renderer that leaves its shape
// to the fit.
std::vector<std::string> UnshapedColliders(const fs::path& file)
{
    std::vector<std::string> problems;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        if (line.rfind("gameobject ", 0) != 0)
            continue;
        std::map<std::string, std::string> fields = ColliderShapeLineFields(line);
        const std::vector<std::string> components = SplitColliderShapeList(fields["components"], ',');
        bool rendered = false;
        for (const std::string& component : components)
            rendered = rendered || component.find("Renderer") != std::string::npos;
        if (!rendered)
            continue;
        std::vector<std::string> given;
        for (const std::string& entry : SplitColliderShapeList(fields["collider2d"], ';'))
            given.push_back(entry.substr(0, entry.find(':')));
        for (const std::string& component : components)
        {
            auto shape = kShapeKeyOfCollider.find(component);
            if (shape == kShapeKeyOfCollider.end())
                continue;
            bool found = false;
            for (const std::string& key : given)
                found = found || key == shape->second;
            if (!found)
                problems.push_back(file.string() + ":" + std::to_string(number) + ": " + component + " without " +
                                   shape->second + " in collider2d=");
        }
    }
    return problems;
}
} // namespace

TEST(DemoDataColliderShapes, LineFieldsKeepQuotedValuesAndSkipBareWords)
{
    std::map<std::string, std::string> fields = ColliderShapeLineFields(
        "gameobject Coin components=SpriteRenderer,BoxCollider2D sprite=\"sprite:Coin;order:5\" "
        "collider2d=\"size:1,1\" trigger=\"drag:A b\"");
    EXPECT_EQ(fields["components"], "SpriteRenderer,BoxCollider2D");
    EXPECT_EQ(fields["sprite"], "sprite:Coin;order:5");
    EXPECT_EQ(fields["collider2d"], "size:1,1");
    EXPECT_EQ(fields["trigger"], "drag:A b");
    EXPECT_EQ(fields.count("Coin"), 0u);
}

TEST(DemoDataColliderShapes, EveryRendered2DColliderOfTheDemoGivesItsShape)
{
    const fs::path root = fs::path(MOVRA_SOURCE_DIR) / "data" / "demo";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    std::vector<std::string> problems;
    int descriptions = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt")
            continue;
        ++descriptions;
        for (const std::string& problem : UnshapedColliders(entry.path()))
            problems.push_back(problem);
    }
    EXPECT_GT(descriptions, 1);
    std::string listed;
    for (const std::string& problem : problems)
        listed += problem + "\n";
    EXPECT_TRUE(problems.empty()) << "the fit to a renderer without its sprite or mesh leaves these the smallest "
                                     "collider:\n"
                                  << listed;
}
