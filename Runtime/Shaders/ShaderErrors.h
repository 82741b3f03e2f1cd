#pragma once
// Errors recorded while a shader's programs are created; the shader reports them.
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

    void AddShaderError(const std::string& message, int line, int kind = kError)
    {
        m_Errors.push_back(Error{message, line, kind});
    }
    const std::vector<Error>& GetErrors() const { return m_Errors; }
    bool HasErrors() const { return !m_Errors.empty(); }
    void Clear() { m_Errors.clear(); }

private:
    std::vector<Error> m_Errors;
};
