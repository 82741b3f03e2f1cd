#pragma once
// A temporary directory for one test, deleted with its contents afterwards.
#include <cstdlib>
#include <string>

#include "Runtime/Core/FileUtilities.h"
#include "tests/TestTempDir.h"

class CoreTestTempDir
{
public:
    CoreTestTempDir() = default;
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    TestTempDir m_Dir{"movra-core"};
    std::string m_Path = m_Dir.String();
};
