#pragma once

#include <QString>

// The display server's self-signed certificate, its RSA key and the
// certificate's SHA-256 fingerprint that the pairing QR carries.
struct CustomerDisplayTlsMaterial
{
    QString certificatePem;
    QString privateKeyPem; // PKCS#1
    QString certificateFingerprint; // 64 lower-case hex digits
};

// The certificate's fixed subject: a local host name, never the machine's.
inline constexpr char customerDisplayCertificateName[] = "kovra-customer-display.local";

// RSA 2048 (e 65537), a SHA-256 signed request, and from it a self-signed v3
// certificate without extensions: positive 16-byte serial, valid from 300 s
// ago for 3,650 days. Slow: run it on a worker thread. Throws PosStateError.
CustomerDisplayTlsMaterial generateCustomerDisplayTlsMaterial();
// SHA-256 of the certificate's DER, whatever the PEM's line ends. Throws
// JsonFormatError when the base64 does not decode.
QString customerDisplayCertificateFingerprint(const QString &certificatePem);
// True when both parse and the key is the certificate's.
bool customerDisplayTlsPairMatches(const QString &certificatePem, const QString &privateKeyPem);
