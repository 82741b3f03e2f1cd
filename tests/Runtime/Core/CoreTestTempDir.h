#pragma once
// A temporary directory for one test, deleted with its contents afterwards.
#include <cstdlib>
#include <string>

#include "Runtime/Core/FileUtilities.h"

class CoreTestTempDir
{
public:
    CoreTestTempDir()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/movra-core-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~CoreTestTempDir()
    {
        if (!m_Path.empty())
            DeletePathRecursive(m_Path);
    }
    CoreTestTempDir(const CoreTestTempDir&) = delete;
    CoreTestTempDir& operator=(const CoreTestTempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
