#pragma once
// The state of one run of the demo data builder and the helpers its kinds share: the files
// being filled, the objects placed in them, named objects, and the reads and checks every
// kind of line needs.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class Object;
class Shader;
class MovraScript;

namespace demodata
{
struct PlacedObject
{
    Object* object;
    int32_t pathID;
};

struct DataFile
{
    std::string name;
    std::vector<PlacedObject> objects;
    int32_t nextPathID = 1;
    std::set<int32_t> usedPathIDs;
};

struct Builder
{
    std::vector<DataFile> files;
    std::map<std::string, Object*> byName;
    std::map<int32_t, std::pair<size_t, int32_t>> location; // instance ID -> (file, path ID)
    // Tool records (record=<file>) are read relative to the folder that holds the Data folder;
    // one that is not there is read from the demo's record folder of the build that made the
    // builder, so that a copy of the demo's data can be written anywhere.
    std::string recordFolder;
    std::string buildRecordFolder;
    // Texts (source=<file>) and included descriptions are read relative to the description's folder.
    std::string sourceFolder;
    // Steps that look names up once the whole description is read (a line may name an object
    // that a later line makes); run in the order they were added.
    std::vector<std::function<bool()>> deferred;

    void Defer(std::function<bool()> step) { deferred.push_back(std::move(step)); }
};

// Prints "movra-demodata: line N: message" and answers false.
bool Fail(int lineNumber, const std::string& message);

bool ParseWholeNumber(const std::string& text, int32_t& value);
bool ParseReal(const std::string& text, float& value);
// Exactly `count` comma-separated numbers.
bool ParseReals(const std::string& text, size_t count, float* out);
std::vector<std::string> SplitList(const std::string& text);
// "a:1;b:2" as key and value pairs in their order (a missing value is empty).
std::vector<std::pair<std::string, std::string>> SplitEntries(const std::string& text);
// The same by key, sorted; of a key given twice the last value counts.
std::map<std::string, std::string> SplitSettings(const std::string& text);

// The named object of the description as T, or null.
template <class T>
T* FindNamed(const Builder& builder, const std::string& name)
{
    auto found = builder.byName.find(name);
    return found == builder.byName.end() ? nullptr : dynamic_cast<T*>(found->second);
}

// Puts the object in the current file at the next path identifier, or at id= of the fields.
bool Place(Builder& builder, Object* object, const std::map<std::string, std::string>& fields, int lineNumber);

// Where a record file is read from (the record folder's path when it is in neither folder).
std::string RecordPath(const Builder& builder, const std::string& file);

// Reads a record written by one of the tools (movra-mesh, movra-texture, movra-font, ...) into
// the object; `kind` names it in messages.
bool ReadObjectRecord(const Builder& builder, Object& object, const std::string& file, const std::string& kind,
                      int lineNumber);
// The non-empty lines of a file of the record folder; false when it cannot be read.
bool ReadRecordLines(const Builder& builder, const std::string& file, std::string& path,
                     std::vector<std::string>& lines);

bool ReadShaderSource(const Builder& builder, Shader& shader, const std::string& file, int lineNumber);
// A script asset names its class by class=, namespace=, assembly= and order=.
bool InitScript(MovraScript& script, const std::map<std::string, std::string>& fields, int lineNumber);
// The objects of a "builtin" file line; font=<record> gives the built-in font its glyphs.
bool AddBuiltinResources(Builder& builder, const std::string& fontRecord);

bool ParseDescription(Builder& builder, const std::string& path);
// Runs the deferred steps and the kinds' closing steps.
bool ResolveReferences(Builder& builder);
bool CheckComponentsPlaced(const Builder& builder);
bool WriteFiles(Builder& builder, const std::string& outputFolder);
} // namespace demodata
