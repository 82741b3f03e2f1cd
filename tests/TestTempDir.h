#pragma once
// Temporary files of the tests live in directories that go away with their owner: a test's
// own directory when the test ends, the process's one when the process exits. A test's
// directory is made inside the process's one, so whatever a test leaves behind (a death test's
// child ends through exit() without unwinding) still goes at the end. Only the process that
// made a directory removes it: a forked child never takes its parent's files with it.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

inline const std::filesystem::path& TestProcessTempDir();

class TestTempDir
{
public:
    // Makes "<process directory>/<prefix>-XXXXXX"; Path() is empty if that fails.
    explicit TestTempDir(const std::string& prefix = "movra-test")
        : TestTempDir(TestProcessTempDir(), prefix)
    {
    }
    // Makes "<parent>/<prefix>-XXXXXX", or the same under the system's temporary directory
    // when the parent is empty.
    TestTempDir(const std::filesystem::path& parent, const std::string& prefix)
    {
        std::filesystem::path base = parent;
        if (base.empty())
        {
            std::error_code error;
            base = std::filesystem::temp_directory_path(error);
            if (error)
                base = "/tmp";
        }
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~TestTempDir() { Remove(); }

    TestTempDir(TestTempDir&& other) noexcept
        : m_Path(std::exchange(other.m_Path, {}))
        , m_Owner(other.m_Owner)
    {
    }
    TestTempDir& operator=(TestTempDir&& other) noexcept
    {
        if (this != &other)
        {
            Remove();
            m_Path = std::exchange(other.m_Path, {});
            m_Owner = other.m_Owner;
        }
        return *this;
    }
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    // The directory as a string, without a trailing separator.
    std::string String() const { return m_Path.string(); }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

    // Removes the directory and everything in it now.
    void Remove()
    {
        if (!m_Path.empty() && getpid() == m_Owner)
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_Path, ignored);
        }
        m_Path.clear();
    }

private:
    std::filesystem::path m_Path;
    pid_t m_Owner = getpid();
};

// A TestTempDir for suites that work with its path as a string.
class TestTempFolder
{
public:
    explicit TestTempFolder(const std::string& prefix) : m_Dir(prefix), m_Path(m_Dir.String()) {}
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }

private:
    TestTempDir m_Dir;
    std::string m_Path;
};

// One directory for the whole test process, made on first use and removed at exit: the home
// of the tests' own directories and of files that outlive a single test (caches, stores and
// homes set once per process). A copy of the test executable that the process starts (a death
// test in a process of its own) finds the directory in the environment and shares it, leaving
// the removal to its parent.
inline const std::filesystem::path& TestProcessTempDir()
{
    static const std::filesystem::path path = [] {
        constexpr const char* kVariable = "MOVRA_TEST_PROCESS_TMPDIR";
        std::error_code error;
        const char* inherited = getenv(kVariable);
        if (inherited && inherited[0] && std::filesystem::is_directory(inherited, error))
            return std::filesystem::path(inherited);
        static const TestTempDir owned(std::filesystem::path(), "movra-tests");
        if (!owned.Path().empty())
            setenv(kVariable, owned.String().c_str(), 1);
        return owned.Path();
    }();
    return path;
}
