#pragma once
// Errors recorded while a shader's programs are created; the shader reports them.
#include <algorithm>
#include <string>
#include <vector>

class ShaderErrors
{
public:
    struct Error
    {
        std::string message;
        int line;
        int kind;
    };
    enum { kError = 0, kWarning = 1 };

    // Kept in order, errors before warnings, then by line and message; a message already
    // recorded at the same line with the same kind is not added again.
    void AddShaderError(const std::string& message, int line, int kind = kError)
    {
        Error error{message, line, kind};
        const auto at = std::lower_bound(m_Errors.begin(), m_Errors.end(), error, Before);
        if (at != m_Errors.end() && !Before(error, *at))
            return;
        m_Errors.insert(at, std::move(error));
    }
    const std::vector<Error>& GetErrors() const { return m_Errors; }
    // Warnings do not count.
    bool HasErrors() const
    {
        return std::any_of(m_Errors.begin(), m_Errors.end(), [](const Error& e) { return e.kind != kWarning; });
    }
    void Clear() { m_Errors.clear(); }

private:
    static bool Before(const Error& a, const Error& b)
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.line != b.line)
            return a.line < b.line;
        return a.message < b.message;
    }

    std::vector<Error> m_Errors;
};
