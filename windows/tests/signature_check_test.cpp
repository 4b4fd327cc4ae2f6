// The installer signature check of the self-update as Windows makes it
// (WinVerifyTrust), run under Wine against copies of a program signed by a
// test root that the test adds to the prefix's trusted roots.

#include <gtest/gtest.h>
#include <windows.h>

#include <wincrypt.h>
#include <wintrust.h>

#include <string>

#include "core/update/windows_signature_check.h"
#include "support/test_support.h"

namespace oklavo {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kPublisher[] = L"Oklavo Test Publisher";

fs::path Fixture(const wchar_t* name) { return fs::path(OKLAVO_TEST_WORK_DIR) / L"signing" / name; }

// The test root in the current user's trusted roots of this Wine prefix.
bool TrustTestRoot() {
  const std::optional<std::string> der = wintest::ReadFile(Fixture(L"root.der"));
  if (!der) return false;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (!store) return false;
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                      reinterpret_cast<const BYTE*>(der->data()),
                                                      static_cast<DWORD>(der->size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                      nullptr);
  CertCloseStore(store, 0);
  return added == TRUE;
}

// Wine's own trust provider: it checks the signature and the program's
// digest, but accepts a chain to a root that is not trusted.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct Outcome {
  bool valid;
  unsigned long status;
};

Outcome Check(const wchar_t* name) {
  unsigned long status = 0;
  const bool valid = windowsInstallerSignedBy(Fixture(name).c_str(), kPublisher, &status);
  return {valid, status};
}

TEST(WindowsSignatureCheck, RefusesEveryInstallerThatIsNotThePublishersUnderATrustedRoot) {
  ASSERT_TRUE(fs::exists(Fixture(L"publisher.exe"))) << "made by the win_sign_fixtures step";
  ASSERT_TRUE(TrustTestRoot());
  struct Case {
    const wchar_t* file;
    const char* what;
  };
  const Case refused[] = {
      {L"unsigned.exe", "no signature"},
      {L"text.exe", "not a program"},
      {L"missing.exe", "no file"},
      {L"foreign.exe", "the publisher's name under a root nobody trusts"},
      {L"other.exe", "another publisher under the trusted root"},
  };
  for (const Case& c : refused) {
    if (UnderWine() && std::wstring(c.file) == L"foreign.exe") continue;  // see UnderWine
    const Outcome outcome = Check(c.file);
    EXPECT_FALSE(outcome.valid) << c.what;
    EXPECT_NE(outcome.status, 0ul) << c.what;
  }
  // Another publisher's file fails on its name, after the system found its
  // signature valid: the name check is what refuses it.
  EXPECT_EQ(Check(L"other.exe").status, static_cast<unsigned long>(TRUST_E_SUBJECT_NOT_TRUSTED));
}

TEST(WindowsSignatureCheck, ThePublishersInstallerPassesAndAChangedCopyDoesNot) {
  ASSERT_TRUE(TrustTestRoot());
  const Outcome good = Check(L"publisher.exe");
  EXPECT_TRUE(good.valid) << std::hex << good.status;
  const Outcome tampered = Check(L"tampered.exe");
  EXPECT_FALSE(tampered.valid) << std::hex << tampered.status;
}

}  // namespace
}  // namespace oklavo
