// A certificate authority of one test, made with openssl in the test's own folder, and the
// server certificates it signs.
#pragma once
#include <cstdlib>
#include <string>

#include "tests/TestTempDir.h"

class TestAuthority
{
public:
    explicit TestAuthority(const std::string& name) : m_Folder("movra-authority")
    {
        if (m_Folder.Path().empty())
        {
            m_Error = "no folder for the test authority";
            return;
        }
        m_Ca = File(name + "-ca.crt");
        Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=" + name + " test CA' -keyout '" +
            File(name + "-ca.key") + "' -out '" + m_Ca + "' -addext 'basicConstraints=critical,CA:TRUE' " +
            "-addext 'keyUsage=critical,keyCertSign,cRLSign'");
        m_Name = name;
    }

    // Empty when every certificate was made; otherwise one line saying which was not.
    const std::string& Error() const { return m_Error; }
    const std::string& CaFile() const { return m_Ca; }
    // A server certificate for the subject alternative name ("IP:127.0.0.1", "DNS:sdk.test");
    // its file is Certificate(server), its key Key(server).
    void Issue(const std::string& server, const std::string& altName)
    {
        const std::string ext = File(server + ".ext");
        Run("printf 'subjectAltName=" + altName + "\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > '" +
            ext + "' && openssl req -newkey rsa:2048 -nodes -subj '/CN=" + server + "' -keyout '" + Key(server) +
            "' -out '" + File(server + ".csr") + "' && openssl x509 -req -in '" + File(server + ".csr") + "' -CA '" +
            m_Ca + "' -CAkey '" + File(m_Name + "-ca.key") + "' -CAcreateserial -days 2 -extfile '" + ext +
            "' -out '" + Certificate(server) + "'");
    }
    std::string Certificate(const std::string& server) const { return File(server + ".crt"); }
    std::string Key(const std::string& server) const { return File(server + ".key"); }

private:
    std::string File(const std::string& name) const { return (m_Folder.Path() / name).string(); }
    void Run(const std::string& command)
    {
        if (m_Error.empty() && std::system(("(" + command + ") >/dev/null 2>&1").c_str()) != 0)
            m_Error = "openssl could not make the test certificates (" + command.substr(0, 60) + "...)";
    }

    TestTempDir m_Folder;
    std::string m_Name;
    std::string m_Ca;
    std::string m_Error;
};
