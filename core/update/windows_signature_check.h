#pragma once
// The installer's code signature as Windows checks it (WinVerifyTrust, the
// Authenticode policy, no user interface) with its signer's simple display
// name compared to the publisher. Plain C++ over the Windows API: the
// Windows programs' tests build it too.

#ifdef _WIN32

namespace oklavo {

// True for a valid signature of `publisher`; `status` gets the trust result
// (0 when valid, TRUST_E_SUBJECT_NOT_TRUSTED for another signer).
bool windowsInstallerSignedBy(const wchar_t* path, const wchar_t* publisher, unsigned long* status);

}  // namespace oklavo

#endif
