#include "mqtt_ca_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

bool CheckMqttCaFile(const std::string& path, std::string& error)
{
    const std::string what = "--mqtt.ca-file: '" + path + "'";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (!file) {
        error = "--mqtt.ca-file: cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat status { };
    if (::fstat(::fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = what + " is not a file";
        return false;
    }
    if (status.st_size > kMaxCaFileBytes) {
        error = what + " is too large for CA certificates";
        return false;
    }
    ERR_clear_error();
    int certificates = 0;
    while (X509* certificate = PEM_read_X509(file.get(), nullptr, nullptr, nullptr)) {
        X509_free(certificate);
        ++certificates;
    }
    // The loop ends at the file's end (no further start line) or at a block
    // it could not read: only the first is clean.
    const unsigned long last = ERR_peek_last_error();
    const bool atEnd = ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
    char detail[256] = {};
    if (last != 0)
        ERR_error_string_n(last, detail, sizeof detail);
    ERR_clear_error();
    if (::ferror(file.get()) != 0) {
        error = "--mqtt.ca-file: cannot read '" + path + "'";
        return false;
    }
    if (!atEnd) {
        error = what + " holds a certificate that is cut or damaged (" + detail + ")";
        return false;
    }
    if (certificates == 0) {
        error = what + " holds no PEM certificate (-----BEGIN CERTIFICATE-----)";
        return false;
    }
    return true;
}
