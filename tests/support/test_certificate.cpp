#include "test_certificate.h"

#include "child_process.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace {

void runCerttool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = { "certtool" };
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess certtool(SpawnOptions { .argv = argv });
    if (certtool.waitForExit(std::chrono::seconds(30)) != 0)
        throw std::runtime_error("certtool failed: " + certtool.output());
}

// certtool prints the SHA-256 as bare lower-case hex; the viewer shows colon-separated pairs.
std::string viewerFingerprint(const std::string& certificatePath)
{
    ChildProcess certtool(SpawnOptions {
        .argv = { "certtool", "--fingerprint", "--hash=sha256", "--infile", certificatePath } });
    if (certtool.waitForExit(std::chrono::seconds(30)) != 0)
        throw std::runtime_error("certtool --fingerprint failed: " + certtool.output());
    std::string hex;
    for (char c : certtool.output()) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 64)
        throw std::runtime_error("certtool --fingerprint printed " + certtool.output());
    std::string text = "SHA256:";
    for (size_t i = 0; i < hex.size(); i += 2)
        text += (i ? ":" : "") + hex.substr(i, 2);
    return text;
}

} // namespace

TestCertificate makeSelfSignedCertificate(const std::string& dir, const std::string& ipAddress)
{
    TestCertificate made { dir + "/server-cert.pem", dir + "/server-key.pem", {} };
    const std::string templatePath = dir + "/server-cert.cfg";
    std::ofstream(templatePath) << "cn = \"" << ipAddress << "\"\n"
                                << "ip_address = \"" << ipAddress << "\"\n"
                                << "expiration_days = 2\ntls_www_server\nsigning_key\n"
                                << "encryption_key\n";
    runCerttool({ "--generate-privkey", "--key-type=ecdsa", "--outfile", made.keyPath });
    runCerttool({ "--generate-self-signed", "--load-privkey", made.keyPath, "--template",
        templatePath, "--outfile", made.certificatePath });
    made.fingerprint = viewerFingerprint(made.certificatePath);
    return made;
}
