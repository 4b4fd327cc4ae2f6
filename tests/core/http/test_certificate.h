#pragma once
// A self-signed certificate for 127.0.0.1 (valid until 2126) and its key,
// for a loopback TLS server that the client must refuse.

namespace oklavo::testdata {

inline constexpr const char* kSelfSignedKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgdy5Zkbt2l82w0cJx
BZQ9SGb00WZ4ZA6bT4On2LFLFhOhRANCAASENIMaq9ItzE6wBzUsS4MZgEauXYqT
RY92xczcM2U0PbR8l5rnTGyG+r9cP+b7wWDMXxCY4fVRkvA8THgI0Sql
-----END PRIVATE KEY-----
)";

inline constexpr const char* kSelfSignedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUYcO2atwqFYqKyB9fNh54KcnN2LcwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNTA2NDMyN1oYDzIxMjYxMTIx
MDY0MzI3WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAASENIMaq9ItzE6wBzUsS4MZgEauXYqTRY92xczcM2U0PbR8l5rnTGyG
+r9cP+b7wWDMXxCY4fVRkvA8THgI0Sqlo2QwYjAdBgNVHQ4EFgQU8YL2SAj4MjcW
NUHzoobgQxIxBEQwHwYDVR0jBBgwFoAU8YL2SAj4MjcWNUHzoobgQxIxBEQwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQDW5+pedjYUABk0KamZCeOKMBeE1J2XnyTu41C5sNwfNwIgZT8RyGr1KFyAf/v6
PvosWYhK9m2ojPnoYJP2BHpzLhs=
-----END CERTIFICATE-----
)";

}  // namespace oklavo::testdata
