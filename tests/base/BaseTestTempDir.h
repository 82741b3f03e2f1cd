#pragma once
// A temporary directory for one test, deleted with its contents afterwards.
#include <cstdlib>
#include <string>

#include "base/FileUtilities.h"
#include "tests/TestTempDir.h"

class BaseTestTempDir : public TestTempFolder
{
public:
    BaseTestTempDir() : TestTempFolder("movra-base") {}
};
