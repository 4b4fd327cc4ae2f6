/*
 * Has WinVerifyTrust check a file's signature and then compares the name in the signer's
 * certificate with the expected publisher. The first call leaves its state open, the certificate
 * is read from that state, and a second call closes it.
 */
#include "core/update/windows_signature_check.h"

#ifdef _WIN32

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cwchar>

namespace oklavo {

bool windowsInstallerSignedBy(const wchar_t* path, const wchar_t* publisher, unsigned long* status) {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // A till is often offline: revocation lists are not fetched.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  bool valid = result == ERROR_SUCCESS;
  if (valid) {
    // The provider, signer and certificate belong to the open state, so they must not be used
    // after the closing call.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    wchar_t name[512] = {};
    // The returned length counts the terminating null, so 1 means an empty name.
    const bool named = certificate && certificate->pCert &&
                       CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512) > 1;
    if (!named || std::wcscmp(name, publisher) != 0) {
      valid = false;
      // Replaces the success code, so that `status` explains the false result.
      result = LONG(TRUST_E_SUBJECT_NOT_TRUSTED);
    }
  }
  // Runs whether or not the check succeeded, as the state would otherwise leak.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (status) *status = static_cast<unsigned long>(result);
  return valid;
}

}  // namespace oklavo

#endif
