/*
 * Makes, fingerprints and checks the display server's TLS pair with OpenSSL. Generation is a
 * chain: an RSA key, a request signed with it, a certificate that takes its subject and public key
 * from that request and is signed by the same key, then PEM text for both. The OpenSSL objects sit
 * in unique_ptrs with matching free functions, so a failed step, which throws through check,
 * releases what was made before it.
 */
#include "services/customer_display/customer_display_tls_material.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "utils/pos_errors.h"

namespace {

// The free function is a template argument, so the deleter is an empty type. unique_ptr does not
// call it for null, which lets a failed allocation be wrapped first and checked afterwards.
template <typename T, void (*Free)(T *)>
struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Req = std::unique_ptr<X509_REQ, Deleter<X509_REQ, X509_REQ_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

[[noreturn]] void fail(const char *step)
{
    throw PosStateError(QStringLiteral("TLS material: %1 failed").arg(QLatin1String(step)));
}

void check(bool ok, const char *step)
{
    if (!ok)
        fail(step);
}

// The pointer refers to the BIO's own buffer; fromLatin1 copies it, so the text outlives the BIO.
// PEM is plain ASCII.
QString bioText(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QString::fromLatin1(data, int(size));
}

Bn securePositiveSerial()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // Clearing the top bit keeps the DER integer positive; setting the lowest keeps the first byte
    // non-zero, so the serial stays 16 bytes long. A first byte of 0x80 becomes 0x01, and 0xFE
    // becomes 0x7F.
    bytes[0] = char((quint8(bytes[0]) & 0x7F) | 0x01);
    BIGNUM *raw = nullptr;
    // BN_hex2bn returns the number of digits it read: 16 bytes give 32. With raw null it allocates
    // the number, which Bn then owns.
    check(BN_hex2bn(&raw, bytes.toHex().constData()) == 32, "serial");
    return Bn(raw);
}

PKey rsaKey()
{
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    check(ctx && EVP_PKEY_keygen_init(ctx.get()) > 0, "key context");
    check(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) > 0, "key size");
    Bn exponent(BN_new());
    check(exponent && BN_set_word(exponent.get(), RSA_F4) == 1, "exponent");
    check(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) > 0, "exponent");
    EVP_PKEY *raw = nullptr;
    check(EVP_PKEY_generate(ctx.get(), &raw) > 0, "key generation");
    return PKey(raw);
}

Req signedRequest(EVP_PKEY *key)
{
    Req req(X509_REQ_new());
    check(req && X509_REQ_set_version(req.get(), 0) == 1, "request");
    X509_NAME *name = X509_REQ_get_subject_name(req.get());
    // The name points into the request, so the entry lands there directly. The first -1 lets
    // OpenSSL measure the string, the second appends the entry at the end.
    check(X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_PRINTABLESTRING,
                                     reinterpret_cast<const unsigned char *>(customerDisplayCertificateName), -1,
                                     -1, 0)
              == 1,
          "subject");
    check(X509_REQ_set_pubkey(req.get(), key) == 1, "request key");
    // Comes last because the signature covers the subject and public key set above.
    check(X509_REQ_sign(req.get(), key, EVP_sha256()) > 0, "request signature");
    return req;
}

Cert selfSigned(X509_REQ *req, EVP_PKEY *key)
{
    Cert cert(X509_new());
    // Versions are encoded from zero, so 2 means v3.
    check(cert && X509_set_version(cert.get(), 2) == 1, "certificate");
    Bn serial = securePositiveSerial();
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");
    X509_NAME *subject = X509_REQ_get_subject_name(req);
    check(X509_set_subject_name(cert.get(), subject) == 1 && X509_set_issuer_name(cert.get(), subject) == 1,
          "names");
    // UTCTime for both, as every date before 2050 is written.
    constexpr long backdate = 300;
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -backdate) != nullptr, "valid from");
    // 3650 × 86,400 − 300 = 315,359,700 s from now, which fits a 32-bit long; subtracting the
    // backdate here too keeps the span at 3,650 days.
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600 - backdate) != nullptr,
          "valid until");
    EVP_PKEY *requestKey = X509_REQ_get0_pubkey(req);
    check(requestKey && X509_set_pubkey(cert.get(), requestKey) == 1, "certificate key");
    check(X509_sign(cert.get(), key, EVP_sha256()) > 0, "certificate signature");
    return cert;
}

} // namespace

CustomerDisplayTlsMaterial generateCustomerDisplayTlsMaterial()
{
    PKey key = rsaKey();
    Req req = signedRequest(key.get());
    Cert cert = selfSigned(req.get(), key.get());

    Bio certBio(BIO_new(BIO_s_mem()));
    check(certBio && PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "certificate PEM");
    Bio keyBio(BIO_new(BIO_s_mem()));
    // The traditional form of an RSA key is PKCS#1 ("RSA PRIVATE KEY").
    check(keyBio
              && PEM_write_bio_PrivateKey_traditional(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                                      nullptr)
                     == 1,
          "key PEM");

    CustomerDisplayTlsMaterial material;
    material.certificatePem = bioText(certBio.get());
    material.privateKeyPem = bioText(keyBio.get());
    material.certificateFingerprint = customerDisplayCertificateFingerprint(material.certificatePem);
    return material;
}

QString customerDisplayCertificateFingerprint(const QString &certificatePem)
{
    static const QRegularExpression markers(QStringLiteral("-----(BEGIN|END) [^-]*-----"));
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    QString body = certificatePem;
    body.remove(markers);
    body.remove(whiteSpace);
    // The default mode skips invalid characters and would hash altered bytes; this one reports
    // them. Empty text decodes without an error, hence the extra check below.
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw JsonFormatError(QStringLiteral("The display certificate is not valid base64."));
    return QString::fromLatin1(QCryptographicHash::hash(*decoded, QCryptographicHash::Sha256).toHex());
}

bool customerDisplayTlsPairMatches(const QString &certificatePem, const QString &privateKeyPem)
{
    const QByteArray certBytes = certificatePem.toUtf8();
    const QByteArray keyBytes = privateKeyPem.toUtf8();
    // BIO_new_mem_buf does not copy, so both byte arrays must outlive the BIOs; declared first,
    // they are destroyed last.
    Bio certBio(BIO_new_mem_buf(certBytes.constData(), int(certBytes.size())));
    Bio keyBio(BIO_new_mem_buf(keyBytes.constData(), int(keyBytes.size())));
    if (!certBio || !keyBio)
        return false;
    Cert cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    PKey key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    // Text that does not parse leaves a null pointer and ends as false, not as an exception.
    return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}
