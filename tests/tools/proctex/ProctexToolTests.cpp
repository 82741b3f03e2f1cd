// movra-proctex run as a program: the records it writes read back as the objects they describe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"

namespace
{
// The tool writes its records here and ReadRecord looks for them here, so both sides must use this
// one path.
const std::string kFolder = "/tmp/movra-proctex-tool-test";

// This is the raw status from system(), not the exit code, so the tests compare it only with zero.
int RunTool(const std::string& arguments)
{
    return std::system((std::string(MOVRA_PROCTEX_TOOL) + " " + arguments + " >/dev/null 2>&1").c_str());
}

// Creates an empty object of the class and lets it read its own fields from the file's bytes. The
// class comes from T and not from the file, so T must be the type the record was written from.
template <class T>
T* ReadRecord(const std::string& file)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        // ProduceObject makes objects by class id, so the classes have to be registered before it
        // is called.
        StartClassSystem([] {
            RegisterMaterialClass();
            RegisterTextureClasses();
            ProctexArchive::RegisterClass();
        });
    }
    std::ifstream in(kFolder + "/" + file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    T* object = static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object->VirtualRead(transfer);
    // Reading past the last byte would mean that the record is shorter than the fields the object
    // expects, as when the tool and the class disagree on the layout.
    EXPECT_FALSE(transfer.GetReader().IsOutOfRange()) << file;
    transfer.GetReader().End();
    return object;
}
}

TEST(ProctexTool, BuildsTheArchiveMaterialAndTextureRecordsOfAGraph)
{
    const std::string package = std::string(MOVRA_SOURCE_DIR) + "/data/demo/proctex/bricks.txt";
    // The name becomes the stem of the three files read below: Crate.package, Crate_201.ptex and
    // Crate.pmat.
    ASSERT_EQ(RunTool("build " + package + " DemoBricks " + kFolder + " --name Crate --behaviour 4 --format 1"), 0);

    ProctexArchive* archive = ReadRecord<ProctexArchive>("Crate.package");
    std::ifstream text(package, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    // The archive holds the graph's text byte for byte. Building the string from pointer and size
    // compares the length too and needs no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(archive->GetBufferData()), archive->GetBufferSize()), bytes);

    ProceduralTexture* texture = ReadRecord<ProceduralTexture>("Crate_201.ptex");
    // 201 ties the records together: it is in the texture's file name, in the texture itself and
    // in the set of textures that the material's second input alters.
    EXPECT_EQ(texture->GetPackageUID(), 201u);
    EXPECT_EQ(texture->m_Format, 1);
    EXPECT_EQ(texture->m_Mipmaps, 1);

    ProceduralMaterial* material = ReadRecord<ProceduralMaterial>("Crate.pmat");
    EXPECT_EQ(material->m_PrototypeName, "DemoBricks");
    EXPECT_EQ(material->m_LoadingBehavior, 4);
    ASSERT_EQ(material->m_Inputs.size(), 4u);
    EXPECT_EQ(material->m_Inputs[0].name, "color");
    EXPECT_EQ(material->m_Inputs[0].internalIdentifier, 101u);
    // The comparison is exact, so the value must come through the record without any rounding.
    EXPECT_EQ(material->m_Inputs[0].value.scalar[0], 0.72f);
    EXPECT_EQ(material->m_Inputs[2].internalType, 8);
    EXPECT_EQ(material->m_Inputs[1].alteredTexturesUID.uids, (std::set<uint32_t>{201}));
    int nonZero = 0;
    for (unsigned char b : material->m_Hash.bytes)
        nonZero += b != 0;
    // The hash's value is not fixed here; more than eight nonzero bytes only show that it was
    // filled in.
    EXPECT_GT(nonZero, 8);
}

TEST(ProctexTool, RefusesWhatItCannotBuild)
{
    const std::string package = std::string(MOVRA_SOURCE_DIR) + "/data/demo/proctex/bricks.txt";
    // Each run has one thing wrong: an unknown graph, a missing package, a format out of range, a
    // file that is no package. The last line shows that the package itself passes the tool's
    // check.
    EXPECT_NE(RunTool("build " + package + " NoSuchGraph " + kFolder + " --name X"), 0);
    EXPECT_NE(RunTool("build /nonexistent.txt DemoBricks " + kFolder + " --name X"), 0);
    EXPECT_NE(RunTool("build " + package + " DemoBricks " + kFolder + " --name X --format 9"), 0);
    EXPECT_NE(RunTool("build " + std::string(MOVRA_SOURCE_DIR) + "/README.md DemoBricks " + kFolder + " --name X"), 0);
    EXPECT_EQ(RunTool("check " + package), 0);
}
